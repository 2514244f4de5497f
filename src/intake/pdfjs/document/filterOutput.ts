// What the filters of one stream pass between them: each filter's output goes on to the next
// in pieces, or, at the end of the chain, is only counted; every filter's total is held to the
// limit, as the PDF library keeps each filter's output whole while the next reads it.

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

/** How much a filter hands on at once. */
export const PIECE = 64 * 1024;

export interface Stage {
  write(piece: Uint8Array): Promise<void>;
  end(): Promise<void>;
}

/**
 * What every filter of one stream made so far, each held to the limit but the `free` one (the
 * last, where what reads it sets a limit of its own).
 */
export class Tally {
  readonly totals: number[] = [];
  constructor(
    readonly stopPast: number,
    private readonly free = -1,
  ) {}

  limitOf(stage: number) {
    return stage === this.free ? Infinity : this.stopPast;
  }

  add(stage: number, bytes: number) {
    const total = (this.totals[stage] ?? 0) + bytes;
    this.totals[stage] = total;
    if (total > this.limitOf(stage)) throw new PastLimit();
  }

  get largest() {
    return this.totals.reduce((most, total) => Math.max(most, total), 0);
  }
}

/** Collects a stage's output and hands it on in pieces, or only counts it at the end of the chain. */
export class Output {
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
    return this.tally.limitOf(this.stage);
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
