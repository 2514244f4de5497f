// Flate read piece by piece the way the PDF library reads it. Counted, the last Flate of a stream
// is read from its codes alone: a literal is one byte, a match is its length, and what they hold
// is never made (the platform's decompressor makes every byte, and a gigabyte of zeros took it
// over ten seconds; the codes of that gigabyte are a megabyte). A Flate that another filter reads
// after it is made, with the library's own leniency: it goes on where zlib stops (length codes
// 286 and 287, a distance before the start or past the table), so a layer zlib gives up on
// cannot hide the one inside it.

/** Lengths of match codes 257…287 (the last three all 258), and how many extra bits follow. */
const LENGTH_BASE = [
  3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131,
  163, 195, 227, 258, 258, 258,
];
const LENGTH_EXTRA = [
  0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0,
];
/** Distances of codes 0…29 and their extra bits; codes 30 and 31 are distance 0, no extra bits. */
const DISTANCE_BASE = [
  1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049,
  3073, 4097, 6145, 8193, 12289, 16385, 24577,
];
const DISTANCE_EXTRA = [
  0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
];
/** The order in which a dynamic block lists its code-length code lengths. */
const CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

/** The data ended, or broke the format: what was counted before stands. */
class DataEnd extends Error {}

/**
 * Bytes a block's header may take (a dynamic one's code lengths are under 600): a piece is read
 * on only while this much is left of it, or the data has ended, so no header or code straddles
 * two pieces.
 */
const MARGIN = 1024;
/** What a code and its extra bits take at the most: 15 + 5 + 15 + 13 bits. */
const SYMBOL_MARGIN = 8;
/** How much a made Flate hands on at once. */
const MADE_PIECE = 64 * 1024;

class BitReader {
  data: Uint8Array = new Uint8Array(0);
  position = 0;
  private buffer = 0;
  private count = 0;

  /** Takes the next piece behind what is left of the last one. */
  append(piece: Uint8Array) {
    // Whole bytes pulled into the buffer but not read go back, so the rest starts on a byte.
    this.position -= this.count >> 3;
    this.count &= 7;
    this.buffer &= (1 << this.count) - 1;
    const left = this.data.length - this.position;
    if (left === 0) {
      this.data = piece;
    } else {
      const joined = new Uint8Array(left + piece.length);
      joined.set(this.data.subarray(this.position));
      joined.set(piece, left);
      this.data = joined;
    }
    this.position = 0;
  }

  get available() {
    return this.data.length - this.position;
  }

  bits(n: number): number {
    while (this.count < n) {
      if (this.position >= this.data.length) throw new DataEnd();
      this.buffer |= this.data[this.position++] << this.count;
      this.count += 8;
    }
    const value = this.buffer & ((1 << n) - 1);
    this.buffer >>>= n;
    this.count -= n;
    return value;
  }

  /** The next `n` bits without taking them, zeros past the end. */
  peek(n: number): number {
    while (this.count < n && this.position < this.data.length) {
      this.buffer |= this.data[this.position++] << this.count;
      this.count += 8;
    }
    return this.buffer & ((1 << n) - 1);
  }

  skip(n: number) {
    if (n > this.count) throw new DataEnd();
    this.buffer >>>= n;
    this.count -= n;
  }

  /** Drops the bits left of the current byte. */
  align() {
    this.position -= this.count >> 3;
    this.buffer = 0;
    this.count = 0;
  }
}

/** A canonical Huffman code as a lookup table of its longest code's width. */
interface Code {
  table: Uint32Array;
  width: number;
}

function codeOf(lengths: ArrayLike<number>): Code {
  let width = 0;
  for (let i = 0; i < lengths.length; i++) width = Math.max(width, lengths[i]);
  if (width === 0) width = 1;
  const perLength = new Uint16Array(16);
  for (let i = 0; i < lengths.length; i++) perLength[lengths[i]]++;
  perLength[0] = 0;
  const next = new Uint16Array(16);
  for (let length = 1, code = 0; length < 16; length++) {
    code = (code + perLength[length - 1]) << 1;
    next[length] = code;
  }
  const table = new Uint32Array(1 << width);
  for (let symbol = 0; symbol < lengths.length; symbol++) {
    const length = lengths[symbol];
    if (length === 0) continue;
    let code = next[length]++;
    let reversed = 0;
    for (let i = 0; i < length; i++, code >>= 1) reversed = (reversed << 1) | (code & 1);
    for (let at = reversed; at < table.length; at += 1 << length) {
      table[at] = (symbol << 4) | length;
    }
  }
  return { table, width };
}

function decode(reader: BitReader, code: Code): number {
  const entry = code.table[reader.peek(code.width)];
  const length = entry & 15;
  // An empty entry is a code the lengths did not define: the data is broken.
  if (length === 0) throw new DataEnd();
  reader.skip(length);
  return entry >> 4;
}

const FIXED_LITERALS = codeOf(
  Array.from({ length: 288 }, (_, i) => (i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8)),
);
const FIXED_DISTANCES = codeOf(new Array<number>(30).fill(5));

function dynamicCodes(reader: BitReader): [Code, Code] {
  const literals = reader.bits(5) + 257;
  const distances = reader.bits(5) + 1;
  const lengthCodes = reader.bits(4) + 4;
  const codeLengths = new Uint8Array(19);
  for (let i = 0; i < lengthCodes; i++) codeLengths[CODE_LENGTH_ORDER[i]] = reader.bits(3);
  const lengthCode = codeOf(codeLengths);
  const lengths = new Uint8Array(literals + distances);
  // As the library reads them: a repeat first repeats a zero, one past the end is cut short.
  for (let at = 0, last = 0; at < lengths.length;) {
    const symbol = decode(reader, lengthCode);
    if (symbol < 16) {
      lengths[at++] = last = symbol;
      continue;
    }
    let repeat: number;
    let value = 0;
    if (symbol === 16) {
      value = last;
      repeat = 3 + reader.bits(2);
    } else if (symbol === 17) repeat = 3 + reader.bits(3);
    else repeat = 11 + reader.bits(7);
    if (symbol !== 16) last = 0;
    lengths.fill(value, at, at + repeat);
    at += repeat;
  }
  return [codeOf(lengths.subarray(0, literals)), codeOf(lengths.subarray(literals))];
}

type Phase = "header" | "block" | "stored" | "codes" | "done";

/**
 * One Flate filter fed piece by piece. Counting, it keeps only its total; making, `take` yields
 * what it made of the input so far, a piece at a time, with a 32 KiB window of what came before.
 */
export class Inflater {
  total = 0;
  private readonly reader = new BitReader();
  private phase: Phase = "header";
  private last = false;
  private stored = 0;
  private literals = FIXED_LITERALS;
  private distances = FIXED_DISTANCES;
  private ended = false;
  private readonly window: Uint8Array | null;
  private written = 0;
  private made: Uint8Array | null;
  private madeLength = 0;

  /** `makes`: whether what it inflates is wanted, or only its length. */
  constructor(
    makes: boolean,
    private readonly stopPast = Infinity,
  ) {
    this.window = makes ? new Uint8Array(32768) : null;
    this.made = makes ? new Uint8Array(MADE_PIECE + 258) : null;
  }

  get finished() {
    return this.phase === "done";
  }

  write(piece: Uint8Array) {
    if (this.phase !== "done" && piece.length > 0) this.reader.append(piece);
  }

  end() {
    this.ended = true;
  }

  /**
   * Reads on through what it was given: counting, to its end (or past `stopPast`); making, until
   * a piece is full, which it yields. Null once it needs more input, or has ended.
   */
  take(): Uint8Array | null {
    try {
      this.run();
    } catch (err) {
      if (!(err instanceof DataEnd)) throw err;
      this.phase = "done";
    }
    if (this.made && this.madeLength > 0) {
      const piece = this.made.slice(0, this.madeLength);
      this.madeLength = 0;
      return piece;
    }
    return null;
  }

  private enough(margin: number) {
    return this.ended || this.reader.available >= margin;
  }

  private run() {
    const reader = this.reader;
    while (this.phase !== "done" && this.madeLength < MADE_PIECE && this.total <= this.stopPast) {
      if (this.phase === "header") {
        if (!this.enough(MARGIN)) return;
        const header = reader.bits(16);
        // A preset dictionary's id follows the header.
        if (header & 0x2000) {
          reader.bits(16);
          reader.bits(16);
        }
        this.phase = "block";
      } else if (this.phase === "block") {
        if (this.last) {
          this.phase = "done";
          return;
        }
        if (!this.enough(MARGIN)) return;
        this.last = reader.bits(1) === 1;
        const kind = reader.bits(2);
        if (kind === 0) {
          reader.align();
          this.stored = reader.bits(16);
          reader.bits(16);
          this.phase = "stored";
        } else if (kind === 3) {
          throw new DataEnd();
        } else {
          [this.literals, this.distances] =
            kind === 1 ? [FIXED_LITERALS, FIXED_DISTANCES] : dynamicCodes(reader);
          this.phase = "codes";
        }
      } else if (this.phase === "stored") {
        if (this.stored === 0) {
          this.phase = "block";
          continue;
        }
        // Counted whole even where the data stops short: an upper bound is all that is needed.
        const room = this.made ? MADE_PIECE - this.madeLength : Infinity;
        const taken = Math.min(this.stored, reader.available, room);
        if (taken === 0) {
          if (!this.ended) return;
          if (!this.made) this.total += this.stored;
          throw new DataEnd();
        }
        if (this.made) {
          for (let i = 0; i < taken; i++) this.literal(reader.data[reader.position + i]);
        } else this.total += taken;
        reader.position += taken;
        this.stored -= taken;
      } else if (!this.codes()) return;
    }
  }

  /** Reads a block's codes on; false once it waits for more input. */
  private codes(): boolean {
    const reader = this.reader;
    const { literals, distances } = this;
    for (;;) {
      if (!this.enough(SYMBOL_MARGIN)) return false;
      const symbol = decode(reader, literals);
      if (symbol < 256) {
        if (this.made) this.literal(symbol);
        else this.total++;
      } else if (symbol === 256) {
        this.phase = "block";
        return true;
      } else {
        const index = symbol - 257;
        const length = LENGTH_BASE[index] + reader.bits(LENGTH_EXTRA[index]);
        const code = decode(reader, distances);
        const distance = code < 30 ? DISTANCE_BASE[code] + reader.bits(DISTANCE_EXTRA[code]) : 0;
        if (this.made) this.copy(length, distance);
        else this.total += length;
      }
      if (this.total > this.stopPast || this.madeLength >= MADE_PIECE) return true;
    }
  }

  private literal(byte: number) {
    this.window![this.written++ & 32767] = byte;
    this.made![this.madeLength++] = byte;
    this.total++;
  }

  /** A match as the library copies it: before the start, or from distance 0, it reads zeros. */
  private copy(length: number, distance: number) {
    const window = this.window!;
    for (let i = 0; i < length; i++) {
      const from = this.written - distance;
      this.literal(distance === 0 || from < 0 ? 0 : window[from & 32767]);
    }
  }
}

/** Lets the page breathe between blocks, every so many bytes of input. */
const YIELD_EVERY = 1 << 20;
const breathe = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * The inflated length of zlib data, counting stops once past `stopPast`. Damaged or cut-short
 * data counts as far as it goes, as the PDF library keeps what it could inflate.
 */
export async function inflatedLength(data: Uint8Array, stopPast: number): Promise<number> {
  const inflater = new Inflater(false, stopPast);
  for (let at = 0; at < data.length && !inflater.finished; at += YIELD_EVERY) {
    inflater.write(data.subarray(at, at + YIELD_EVERY));
    if (at + YIELD_EVERY >= data.length) inflater.end();
    inflater.take();
    if (inflater.total > stopPast) break;
    await breathe();
  }
  if (data.length === 0) {
    inflater.end();
    inflater.take();
  }
  return inflater.total;
}
