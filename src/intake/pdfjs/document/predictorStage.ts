// The PNG and TIFF predictors after a Flate or LZW filter, as the PDF library applies them: made
// row by row for a filter after them, or only counted.
import { PastLimit, type Output, type Predictor, type Stage } from "./filterOutput";

/** The most a made predictor row may take; longer rows before another filter count as past. */
const MOST_MADE_ROW = 16 * 1024 ** 2;

function rowBytesOf(p: Predictor): number {
  return (p.columns * p.colors * p.bitsPerComponent + 7) >> 3;
}

/**
 * A predictor's rows. Every row the input reaches is a whole row, however little of it the
 * input holds: one byte of input may stand for a row of up to 256 MiB.
 */
export class PredictorStage implements Stage {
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
