// The filters that spell bytes out as text or runs: ASCII85, ASCIIHex and RunLength, as the PDF
// library reads them.
import type { Output, Stage } from "./filterOutput";

export class Ascii85Stage implements Stage {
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

export class AsciiHexStage implements Stage {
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
export class RunLengthStage implements Stage {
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
