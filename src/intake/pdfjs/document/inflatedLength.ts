// How many bytes zlib data inflates to, read from its codes alone: a literal is one byte, a match
// is its length, and what they hold is never made. The platform's decompressor makes every byte
// (a gigabyte of zeros took it over ten seconds); the codes of that gigabyte are a megabyte.

/** Lengths of match codes 257…285, and how many extra bits follow each. */
const LENGTH_BASE = [
  3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131,
  163, 195, 227, 258,
];
const LENGTH_EXTRA = [
  0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0,
];
/** Extra bits after each distance code 0…29; the distance itself is never needed. */
const DISTANCE_EXTRA = [
  0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13,
];
/** The order in which a dynamic block lists its code-length code lengths. */
const CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

/** The data ended, or broke the format: what was counted before stands. */
class DataEnd extends Error {}

class BitReader {
  position = 0;
  private buffer = 0;
  private count = 0;
  constructor(private readonly data: Uint8Array) {}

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
    const keep = this.count - (this.count % 8);
    this.position -= keep / 8;
    this.buffer = 0;
    this.count = 0;
  }

  get exhausted() {
    return this.position >= this.data.length && this.count === 0;
  }

  get dataLength() {
    return this.data.length;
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
  for (let at = 0; at < lengths.length;) {
    const symbol = decode(reader, lengthCode);
    if (symbol < 16) {
      lengths[at++] = symbol;
      continue;
    }
    let repeat: number;
    let value = 0;
    if (symbol === 16) {
      if (at === 0) throw new DataEnd();
      value = lengths[at - 1];
      repeat = 3 + reader.bits(2);
    } else if (symbol === 17) repeat = 3 + reader.bits(3);
    else repeat = 11 + reader.bits(7);
    if (at + repeat > lengths.length) throw new DataEnd();
    lengths.fill(value, at, at + repeat);
    at += repeat;
  }
  return [codeOf(lengths.subarray(0, literals)), codeOf(lengths.subarray(literals))];
}

/** Lets the page breathe between blocks, every so many bytes of input. */
const YIELD_EVERY = 1 << 20;
const breathe = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * The inflated length of zlib data, counting stops once past `stopPast`. Damaged or cut-short
 * data counts as far as it goes, as the PDF library keeps what it could inflate.
 */
export async function inflatedLength(data: Uint8Array, stopPast: number): Promise<number> {
  const reader = new BitReader(data);
  let total = 0;
  let breathed = 0;
  try {
    const header = reader.bits(16);
    // A preset dictionary's id follows the header.
    if (header & 0x2000) reader.position += 4;
    for (let last = false; !last && !reader.exhausted;) {
      last = reader.bits(1) === 1;
      const kind = reader.bits(2);
      if (kind === 0) {
        reader.align();
        const length = reader.bits(16);
        reader.bits(16);
        total += length;
        reader.position += length;
        if (reader.position > reader.dataLength) break;
      } else if (kind === 3) {
        break;
      } else {
        const [literals, distances] =
          kind === 1 ? [FIXED_LITERALS, FIXED_DISTANCES] : dynamicCodes(reader);
        for (;;) {
          const symbol = decode(reader, literals);
          if (symbol < 256) total++;
          else if (symbol === 256) break;
          else {
            const index = symbol - 257;
            if (index >= LENGTH_BASE.length) throw new DataEnd();
            total += LENGTH_BASE[index] + reader.bits(LENGTH_EXTRA[index]);
            const distance = decode(reader, distances);
            if (distance >= DISTANCE_EXTRA.length) throw new DataEnd();
            reader.bits(DISTANCE_EXTRA[distance]);
          }
          if (total > stopPast) return total;
        }
      }
      if (reader.position - breathed > YIELD_EVERY) {
        breathed = reader.position;
        await breathe();
      }
    }
  } catch (err) {
    if (!(err instanceof DataEnd)) throw err;
  }
  return total;
}
