// The file's bytes as the object reader walks them: a window of the file read at a time (never
// the whole file at once), or an object stream's bytes held whole, with where each "endstream"
// begins, and pieces of a range handed out while letting the page breathe.

/** Bytes of the file, read a range at a time. */
export interface ByteSource {
  readonly size: number;
  read(start: number, end: number): Promise<Uint8Array>;
}

export function sourceOf(file: Blob | Uint8Array): ByteSource {
  if (file instanceof Uint8Array) {
    return { size: file.length, read: async (start, end) => file.subarray(start, end) };
  }
  return {
    size: file.size,
    read: async (start, end) => new Uint8Array(await file.slice(start, end).arrayBuffer()),
  };
}

/** The file read past a window at a time, or an object stream's bytes held whole. */
export class Container {
  private window: Uint8Array = new Uint8Array(0);
  private windowStart = 0;
  /**
   * Where an "endstream" (or one of the misspellings the library accepts) begins, in order; for
   * bytes held whole, found when first asked for.
   */
  ends: number[] | null = [];

  constructor(
    private readonly source: ByteSource,
    private readonly windowBytes: number,
  ) {}

  static ofBytes(bytes: Uint8Array): Container {
    const container = new Container(sourceOf(bytes), bytes.length);
    container.window = bytes;
    container.ends = null;
    return container;
  }

  get size() {
    return this.source.size;
  }

  /** `start`…`end` of the bytes (less at the end) where they are at hand, and where they begin. */
  held(start: number, end: number): { bytes: Uint8Array; base: number } | null {
    end = Math.min(end, this.size);
    const held = this.windowStart + this.window.length;
    return start >= this.windowStart && end <= held
      ? { bytes: this.window, base: this.windowStart }
      : null;
  }

  /** At least `start`…`end` of the bytes (less at the end), and where they begin. */
  async bytes(start: number, end: number): Promise<{ bytes: Uint8Array; base: number }> {
    const held = this.held(start, end);
    if (held) return held;
    end = Math.min(end, this.size);
    const length = Math.max(end - start, this.windowBytes);
    const bytes = await this.source.read(start, Math.min(this.size, start + length));
    if (length <= this.windowBytes) {
      this.window = bytes;
      this.windowStart = start;
    }
    return { bytes, base: start };
  }

  /** `start`…`end` in pieces of at most `piece` bytes. */
  async *pieces(start: number, end: number, piece: number): AsyncGenerator<Uint8Array> {
    for (let at = start; at < end;) {
      const { bytes, base } = await this.bytes(at, Math.min(end, at + this.windowBytes));
      const stop = Math.min(end, base + bytes.length);
      for (; at < stop; at += piece) {
        yield bytes.subarray(at - base, Math.min(stop, at + piece) - base);
      }
      if (bytes.length === 0) return;
    }
  }

  /** The first "endstream" at or after `position`, or the end. */
  endstreamFrom(position: number): number {
    const ends = (this.ends ??= endstreamsIn(this.window, 0, 0, this.window.length));
    let [low, high] = [0, ends.length];
    while (low < high) {
      const middle = (low + high) >> 1;
      if (ends[middle] < position) low = middle + 1;
      else high = middle;
    }
    return low < ends.length ? ends[low] : this.size;
  }
}

const isWhite = (c: number) => c === 0x20 || c === 0x09 || c === 0x0d || c === 0x0a;

const STREAM = [0x73, 0x74, 0x72, 0x65, 0x61, 0x6d];
const STEAM = [0x73, 0x74, 0x65, 0x61, 0x6d];
const STREA = STREAM.slice(0, 5);

export function follows(bytes: Uint8Array, at: number, word: number[]): boolean {
  for (let i = 0; i < word.length; i++) if (bytes[at + i] !== word[i]) return false;
  return true;
}

/**
 * Where an "endstream" begins in `bytes` (at `base` of the file), from `from` up to `to`, and
 * the misspellings the library accepts followed by white space: "endsteam", "endstrea".
 */
export function endstreamsIn(bytes: Uint8Array, base: number, from: number, to: number): number[] {
  const found: number[] = [];
  // Found by the "d" of "end".
  for (
    let d = bytes.indexOf(0x64, from - base + 2);
    d >= 0 && d - 2 + base < to;
    d = bytes.indexOf(0x64, d + 1)
  ) {
    if (bytes[d - 1] !== 0x6e || bytes[d - 2] !== 0x65) continue;
    const at = d + 1;
    if (
      follows(bytes, at, STREAM) ||
      ((follows(bytes, at, STEAM) || follows(bytes, at, STREA)) && isWhite(bytes[at + 5]))
    ) {
      found.push(d - 2 + base);
    }
  }
  return found;
}

const breathe = () => new Promise((resolve) => setTimeout(resolve, 0));

/** `pieces`, letting the page breathe every few dozen milliseconds while they are read. */
export async function* breathing(pieces: AsyncIterable<Uint8Array>): AsyncGenerator<Uint8Array> {
  let breathed = performance.now();
  for await (const piece of pieces) {
    yield piece;
    if (performance.now() - breathed > 30) {
      await breathe();
      breathed = performance.now();
    }
  }
}
