// LZW as the PDF library decodes it, for the decode count: counted at the end of a chain, made
// for the filter after it.
import { PastLimit, PIECE, type Output, type Stage } from "./filterOutput";

/**
 * LZW as the library decodes it, quirks and all: a code past the table repeats the last
 * sequence one byte longer, and the table's lengths outlive a clear code, so one code may stand
 * for up to 65,535 bytes (the bytes past the first 4,096 read as zeros).
 */
export class LzwStage implements Stage {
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
