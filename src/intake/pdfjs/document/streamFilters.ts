// A stream's filters decoded in order, piece by piece, the way the PDF library decodes them:
// each filter's output is handed on to the next as it is made, and only the last one's length is
// kept. Flate, LZW and RunLength at the end are counted from their codes without making what they
// stand for. Each filter's output is held to the limit on its own too, as the library keeps every
// filter's output whole while the next reads it.
import { Inflater } from "./inflatedLength";

/** How the PNG or TIFF predictor after a Flate or LZW filter lays out its rows. */
export interface Predictor {
  /** 2 for TIFF, 10–15 for PNG. */
  method: number;
  colors: number;
  bitsPerComponent: number;
  columns: number;
}

/** One filter the count decodes; a filter it cannot decode ends the chain before it. */
export type StreamFilter =
  | { kind: "flate"; predictor?: Predictor }
  | { kind: "lzw"; earlyChange: number; predictor?: Predictor }
  | { kind: "ascii85" }
  | { kind: "asciiHex" }
  | { kind: "runLength" };

/** A filter's output passed the limit; the stream counts as past it. */
export class PastLimit extends Error {}

/** The most a made predictor row may take; longer rows before another filter count as past. */
const MOST_MADE_ROW = 16 * 1024 ** 2;
const PIECE = 64 * 1024;

interface Stage {
  write(piece: Uint8Array): Promise<void>;
  end(): Promise<void>;
}

/** What every filter of one stream made so far, each held to the limit. */
class Tally {
  readonly totals: number[] = [];
  constructor(readonly stopPast: number) {}

  add(stage: number, bytes: number) {
    const total = (this.totals[stage] ?? 0) + bytes;
    this.totals[stage] = total;
    if (total > this.stopPast) throw new PastLimit();
  }

  get largest() {
    return this.totals.reduce((most, total) => Math.max(most, total), 0);
  }
}

/** Collects a stage's output and hands it on in pieces, or only counts it at the end of the chain. */
class Output {
  private buffer: Uint8Array;
  length = 0;
  constructor(
    private readonly next: Stage | null,
    private readonly tally: Tally,
    private readonly stage: number,
    headroom = 0,
  ) {
    this.buffer = next ? new Uint8Array(PIECE + headroom) : new Uint8Array(0);
  }

  get makes() {
    return this.next !== null;
  }

  get stopPast() {
    return this.tally.stopPast;
  }

  /** Hands on a piece made whole elsewhere. */
  async pass(piece: Uint8Array) {
    this.count(piece.length);
    await this.flush();
    await this.next!.write(piece);
  }

  /** Room for `bytes` more, handing on what is held first if need be. */
  async room(bytes: number): Promise<Uint8Array> {
    if (this.next && this.length + bytes > this.buffer.length) {
      await this.flush();
      if (bytes > this.buffer.length) this.buffer = new Uint8Array(bytes);
    }
    return this.buffer;
  }

  count(bytes: number) {
    this.tally.add(this.stage, bytes);
  }

  async flush() {
    if (!this.next || this.length === 0) return;
    const piece = this.buffer.slice(0, this.length);
    this.length = 0;
    await this.next.write(piece);
  }

  async end() {
    await this.flush();
    await this.next?.end();
  }
}

class FlateStage implements Stage {
  private readonly inflater: Inflater;
  private counted = 0;
  constructor(private readonly out: Output) {
    this.inflater = new Inflater(out.makes, out.stopPast);
  }

  private async drain() {
    if (this.out.makes) {
      for (let piece = this.inflater.take(); piece; piece = this.inflater.take()) {
        await this.out.pass(piece);
      }
      return;
    }
    // Counting stops just past the limit, where the tally throws.
    this.inflater.take();
    this.out.count(this.inflater.total - this.counted);
    this.counted = this.inflater.total;
  }

  async write(piece: Uint8Array) {
    if (this.inflater.finished) return;
    this.inflater.write(piece);
    await this.drain();
  }

  async end() {
    this.inflater.end();
    await this.drain();
    await this.out.end();
  }
}

/**
 * LZW as the library decodes it, quirks and all: a code past the table repeats the last
 * sequence one byte longer, and the table's lengths outlive a clear code, so one code may stand
 * for up to 65,535 bytes (the bytes past the first 4,096 read as zeros).
 */
class LzwStage implements Stage {
  private readonly values = new Uint8Array(4096);
  private readonly lengths = new Uint16Array(4096).fill(1, 0, 256);
  private readonly previousCodes = new Uint16Array(4096);
  private readonly sequence = new Uint8Array(4096);
  private sequenceLength = 0;
  private nextCode = 258;
  private codeLength = 9;
  private previousCode = 0;
  private cached = 0;
  private bitsCached = 0;
  private done = false;

  constructor(
    private readonly earlyChange: number,
    private readonly out: Output,
  ) {
    for (let i = 0; i < 256; i++) this.values[i] = i;
  }

  async write(piece: Uint8Array) {
    const makes = this.out.makes;
    let counted = 0;
    for (let i = 0; i < piece.length && !this.done; i++) {
      this.cached = ((this.cached << 8) | piece[i]) >>> 0;
      this.bitsCached += 8;
      while (this.bitsCached >= this.codeLength && !this.done) {
        // A table that cannot grow its code stands for endless zeros, as the library reads it.
        if (!(this.codeLength >= 1)) throw new PastLimit();
        this.bitsCached -= this.codeLength;
        const code = (this.cached >>> this.bitsCached) & ((1 << this.codeLength) - 1);
        this.cached &= (1 << this.bitsCached) - 1;
        const length = this.decode(code);
        if (length < 0) continue;
        if (makes) {
          const room = await this.out.room(length);
          const at = this.out.length;
          room.fill(0, at, at + length);
          room.set(this.sequence.subarray(0, Math.min(length, 4096)), at);
          this.out.length += length;
          this.out.count(length);
        } else {
          counted += length;
          if (counted > PIECE * 16) {
            this.out.count(counted);
            counted = 0;
          }
        }
      }
    }
    if (counted) this.out.count(counted);
  }

  /** The next code's sequence (left in `sequence`) and its length; -1 for a clear code or the end. */
  private decode(code: number): number {
    const { lengths, values, previousCodes, sequence } = this;
    const hasPrevious = this.sequenceLength > 0;
    if (code < 256) {
      sequence[0] = code;
      this.sequenceLength = 1;
    } else if (code >= 258) {
      if (code < this.nextCode) {
        this.sequenceLength = lengths[code];
        for (let j = this.sequenceLength - 1, q = code; j >= 0; j--) {
          if (j < 4096) sequence[j] = values[q];
          q = previousCodes[q];
        }
      } else {
        if (this.sequenceLength < 4096) sequence[this.sequenceLength] = sequence[0];
        this.sequenceLength++;
      }
    } else if (code === 256) {
      this.codeLength = 9;
      this.nextCode = 258;
      this.sequenceLength = 0;
      return -1;
    } else {
      this.done = true;
      return -1;
    }
    if (hasPrevious) {
      const next = this.nextCode;
      if (next < 4096) {
        previousCodes[next] = this.previousCode;
        lengths[next] = lengths[this.previousCode] + 1;
        values[next] = sequence[0];
      }
      this.nextCode = next + 1;
      const grown = this.nextCode + this.earlyChange;
      if (!(grown & (grown - 1))) {
        this.codeLength = Math.min(Math.log(grown) / Math.LN2 + 1, 12) | 0;
      }
    }
    this.previousCode = code;
    return this.sequenceLength;
  }

  async end() {
    await this.out.end();
  }
}

/** The library's row length: `columns * colors * bits + 7 >> 3`, in 32-bit arithmetic. */
function rowBytesOf(p: Predictor): number {
  return (p.columns * p.colors * p.bitsPerComponent + 7) >> 3;
}

/**
 * A predictor's rows. Every row the input reaches is a whole row, however little of it the
 * input holds: one byte of input may stand for a row of up to 256 MiB.
 */
class PredictorStage implements Stage {
  private readonly rowBytes: number;
  private readonly pixelBytes: number;
  private readonly png: boolean;
  /** The row being read: its predictor byte (PNG) and its raw bytes. */
  private raw: Uint8Array;
  private rawLength = 0;
  private rowType = -1;
  private previous: Uint8Array;
  private done = false;

  constructor(
    private readonly predictor: Predictor,
    private readonly out: Output,
  ) {
    this.rowBytes = rowBytesOf(predictor);
    this.pixelBytes = (predictor.colors * predictor.bitsPerComponent + 7) >> 3;
    this.png = predictor.method !== 2;
    const made = out.makes ? Math.max(0, this.rowBytes) : 0;
    if (made > MOST_MADE_ROW) throw new PastLimit();
    this.raw = new Uint8Array(made);
    this.previous = new Uint8Array(made);
  }

  async write(piece: Uint8Array) {
    // A row of no bytes or fewer makes nothing at all.
    if (this.rowBytes <= 0) return;
    for (let at = 0; at < piece.length && !this.done;) {
      if (this.png && this.rowType < 0) {
        this.rowType = piece[at++];
        continue;
      }
      const taken = Math.min(this.rowBytes - this.rawLength, piece.length - at);
      if (this.out.makes) this.raw.set(piece.subarray(at, at + taken), this.rawLength);
      this.rawLength += taken;
      at += taken;
      if (this.rawLength === this.rowBytes) await this.row();
    }
  }

  private async row() {
    const rowBytes = this.rowBytes;
    if (this.out.makes) {
      const room = await this.out.room(rowBytes);
      const row = room.subarray(this.out.length, this.out.length + rowBytes);
      // The library stops reading at a PNG row type it does not know.
      if (this.png && this.rowType > 4) {
        this.done = true;
        return;
      }
      if (this.png) this.pngRow(row);
      else this.tiffRow(row);
      this.previous.set(row);
      this.out.length += rowBytes;
    }
    this.out.count(rowBytes);
    this.raw.fill(0);
    this.rawLength = 0;
    this.rowType = -1;
  }

  private pngRow(row: Uint8Array) {
    const { raw, previous, pixelBytes: pixel, rowBytes } = this;
    switch (this.rowType) {
      case 0:
        row.set(raw);
        break;
      case 1:
        for (let i = 0; i < rowBytes; i++) row[i] = (i < pixel ? 0 : row[i - pixel]) + raw[i];
        break;
      case 2:
        for (let i = 0; i < rowBytes; i++) row[i] = previous[i] + raw[i];
        break;
      case 3:
        for (let i = 0; i < rowBytes; i++) {
          row[i] = (((i < pixel ? 0 : row[i - pixel]) + previous[i]) >> 1) + raw[i];
        }
        break;
      default:
        for (let i = 0; i < rowBytes; i++) {
          const up = previous[i];
          if (i < pixel) {
            row[i] = up + raw[i];
            continue;
          }
          const left = row[i - pixel];
          const upLeft = previous[i - pixel];
          const p = left + up - upLeft;
          const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
          row[i] = (pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft) + raw[i];
        }
        break;
    }
  }

  private tiffRow(row: Uint8Array) {
    const { raw, rowBytes } = this;
    const { colors, bitsPerComponent: bits, columns } = this.predictor;
    if (bits === 1 && colors === 1) {
      let carry = 0;
      for (let i = 0; i < rowBytes; i++) {
        let c = raw[i] ^ carry;
        c ^= c >> 1;
        c ^= c >> 2;
        c ^= c >> 4;
        carry = (c & 1) << 7;
        row[i] = c;
      }
    } else if (bits === 8) {
      for (let i = 0; i < rowBytes; i++) row[i] = i < colors ? raw[i] : row[i - colors] + raw[i];
    } else if (bits === 16) {
      const pixel = colors * 2;
      for (let i = 0; i < rowBytes; i += 2) {
        if (i < pixel) {
          row[i] = raw[i];
          row[i + 1] = raw[i + 1];
          continue;
        }
        const sum =
          ((raw[i] << 8) + raw[i + 1] + (row[i - pixel] << 8) + row[i - pixel + 1]) & 0xffff;
        row[i] = sum >> 8;
        row[i + 1] = sum & 0xff;
      }
    } else {
      const components = new Uint8Array(colors + 1);
      const mask = (1 << bits) - 1;
      let [inBuffer, inBits, outBuffer, outBits, j, k] = [0, 0, 0, 0, 0, 0];
      for (let i = 0; i < columns; i++) {
        for (let c = 0; c < colors; c++) {
          if (inBits < bits) {
            inBuffer = (inBuffer << 8) | raw[j++];
            inBits += 8;
          }
          components[c] = (components[c] + (inBuffer >> (inBits - bits))) & mask;
          inBits -= bits;
          outBuffer = (outBuffer << bits) | components[c];
          outBits += bits;
          if (outBits >= 8) {
            row[k++] = (outBuffer >> (outBits - 8)) & 0xff;
            outBits -= 8;
          }
        }
      }
      if (outBits > 0)
        row[k++] = (outBuffer << (8 - outBits)) + (inBuffer & ((1 << (8 - outBits)) - 1));
    }
  }

  async end() {
    // A last row the input only began is made whole (a PNG row needs a byte past its type).
    if (this.rawLength > 0 && !this.done) await this.row();
    await this.out.end();
  }
}

class Ascii85Stage implements Stage {
  private readonly group = new Uint8Array(5);
  private grouped = 0;
  private done = false;
  constructor(private readonly out: Output) {}

  async write(piece: Uint8Array) {
    for (let i = 0; i < piece.length && !this.done; i++) {
      const c = piece[i];
      if (c === 0x20 || c === 0x09 || c === 0x0d || c === 0x0a) continue;
      if (c === 0x7e) {
        await this.finish();
        continue;
      }
      if (c === 0x7a && this.grouped === 0) {
        await this.emit(new Uint8Array(4), 4);
        continue;
      }
      this.group[this.grouped++] = c;
      if (this.grouped === 5) await this.flushGroup(5);
    }
  }

  private async flushGroup(filled: number) {
    const group = this.group;
    group.fill(0x21 + 84, filled, 5);
    let t = 0;
    for (let i = 0; i < 5; i++) t = t * 85 + (group[i] - 0x21);
    const bytes = new Uint8Array(4);
    for (let i = 3; i >= 0; i--) {
      bytes[i] = t & 0xff;
      t >>= 8;
    }
    this.grouped = 0;
    await this.emit(bytes, filled - 1);
  }

  private async emit(bytes: Uint8Array, length: number) {
    this.out.count(length);
    if (!this.out.makes) return;
    const room = await this.out.room(length);
    room.set(bytes.subarray(0, length), this.out.length);
    this.out.length += length;
  }

  private async finish() {
    if (this.done) return;
    this.done = true;
    if (this.grouped > 0) await this.flushGroup(this.grouped);
  }

  async end() {
    await this.finish();
    await this.out.end();
  }
}

const HEX_DIGIT = new Int8Array(256).fill(-1);
for (let c = 0; c < 256; c++) {
  if (c >= 0x30 && c <= 0x39) HEX_DIGIT[c] = c - 0x30;
  else if ((c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66)) HEX_DIGIT[c] = (c & 0x0f) + 9;
}

class AsciiHexStage implements Stage {
  private first = -1;
  private done = false;
  constructor(private readonly out: Output) {}

  async write(piece: Uint8Array) {
    if (this.done) return;
    const room = await this.out.room((piece.length >> 1) + 1);
    let length = this.out.length;
    let made = 0;
    for (let i = 0; i < piece.length; i++) {
      const c = piece[i];
      if (c === 0x3e) {
        this.done = true;
        break;
      }
      const digit = HEX_DIGIT[c];
      if (digit < 0) continue;
      if (this.first < 0) {
        this.first = digit;
        continue;
      }
      if (this.out.makes) room[length++] = (this.first << 4) | digit;
      made++;
      this.first = -1;
    }
    if (this.done && this.first >= 0) {
      if (this.out.makes) room[length++] = this.first << 4;
      made++;
      this.first = -1;
    }
    this.out.length = this.out.makes ? length : 0;
    this.out.count(made);
  }

  async end() {
    // Data that stops without its ">" loses a last lone digit, as the library reads it.
    await this.out.end();
  }
}

/** RunLength as the library reads it: a literal run is as long as its header says, input or not. */
class RunLengthStage implements Stage {
  private header = -1;
  private literalLeft = 0;
  private done = false;
  constructor(private readonly out: Output) {}

  async write(piece: Uint8Array) {
    const makes = this.out.makes;
    for (let i = 0; i < piece.length && !this.done;) {
      if (this.literalLeft > 0) {
        const taken = Math.min(this.literalLeft, piece.length - i);
        if (makes) await this.append(piece.subarray(i, i + taken));
        this.literalLeft -= taken;
        i += taken;
      } else if (this.header < 0) {
        this.header = piece[i++];
        if (this.header === 128) this.done = true;
      } else {
        const n = this.header;
        const byte = piece[i++];
        this.header = -1;
        this.out.count(n < 128 ? n + 1 : 257 - n);
        if (n < 128) {
          if (makes) await this.fill(byte, 1);
          this.literalLeft = n;
        } else if (makes) await this.fill(byte, 257 - n);
      }
    }
  }

  private async append(bytes: Uint8Array) {
    const room = await this.out.room(bytes.length);
    room.set(bytes, this.out.length);
    this.out.length += bytes.length;
  }

  private async fill(byte: number, length: number) {
    const room = await this.out.room(length);
    room.fill(byte, this.out.length, this.out.length + length);
    this.out.length += length;
  }

  async end() {
    // A literal run cut short is as long as its header said; its missing bytes are zeros.
    if (this.literalLeft > 0 && this.out.makes) await this.fill(0, this.literalLeft);
    this.literalLeft = 0;
    await this.out.end();
  }
}

function stageOf(filter: StreamFilter, out: Output): Stage {
  switch (filter.kind) {
    case "flate":
      return new FlateStage(out);
    case "lzw":
      return new LzwStage(filter.earlyChange, out);
    case "ascii85":
      return new Ascii85Stage(out);
    case "asciiHex":
      return new AsciiHexStage(out);
    case "runLength":
      return new RunLengthStage(out);
  }
}

/** The filters one after the other as the library chains them: a predictor is a filter of its own. */
function stepsOf(filters: readonly StreamFilter[]): (StreamFilter | Predictor)[] {
  return filters.flatMap((filter): (StreamFilter | Predictor)[] =>
    "predictor" in filter && filter.predictor ? [filter, filter.predictor] : [filter],
  );
}

/** LZW's longest sequence, past which the library's buffer reads zeros. */
const LZW_HEADROOM = 65536 + 4096;

/** Keeps what the last filter makes, up to `most` bytes. */
class Collector implements Stage {
  readonly pieces: Uint8Array[] = [];
  length = 0;
  constructor(private readonly most: number) {}

  async write(piece: Uint8Array) {
    const kept = piece.subarray(0, Math.max(0, this.most - this.length));
    if (kept.length) this.pieces.push(kept.slice());
    this.length += kept.length;
  }

  async end() {}

  get bytes(): Uint8Array {
    const whole = new Uint8Array(this.length);
    let at = 0;
    for (const piece of this.pieces) {
      whole.set(piece, at);
      at += piece.length;
    }
    return whole;
  }
}

async function run(
  filters: readonly StreamFilter[],
  pieces: AsyncIterable<Uint8Array>,
  stopPast: number,
  last: Stage | null,
): Promise<number> {
  const steps = stepsOf(filters);
  const tally = new Tally(stopPast);
  let next: Stage | null = last;
  for (let i = steps.length - 1; i >= 0; i--) {
    const step = steps[i];
    const headroom = "kind" in step && step.kind === "lzw" ? LZW_HEADROOM : 0;
    const out: Output = new Output(next, tally, i, headroom);
    next = "columns" in step ? new PredictorStage(step, out) : stageOf(step, out);
  }
  if (!next) return 0;
  for await (const piece of pieces) await next.write(piece);
  await next.end();
  return tally.largest;
}

/**
 * How many bytes `pieces` decode to through `filters`: the largest output of any filter, the
 * last one's in all but a chain that shrinks. Rejects with `PastLimit` once one passes `stopPast`.
 */
export function decodedLength(
  filters: readonly StreamFilter[],
  pieces: AsyncIterable<Uint8Array>,
  stopPast: number,
): Promise<number> {
  return run(filters, pieces, stopPast, null);
}

/** What `pieces` decode to through `filters`, up to `most` bytes of it. */
export async function decodedBytes(
  filters: readonly StreamFilter[],
  pieces: AsyncIterable<Uint8Array>,
  stopPast: number,
  most: number,
): Promise<Uint8Array> {
  const collector = new Collector(most);
  await run(filters, pieces, stopPast, collector);
  return collector.bytes;
}
