// A stream's filters decoded in order, piece by piece, the way the PDF library decodes them:
// each filter's output is handed on to the next as it is made, and only the last one's length is
// kept. Flate, LZW and RunLength at the end are counted from their codes without making what they
// stand for. Each filter's output is held to the limit on its own too, as the library keeps every
// filter's output whole while the next reads it.
import { Ascii85Stage, AsciiHexStage, RunLengthStage } from "./byteFilters";
import {
  Output,
  PastLimit,
  Tally,
  type Predictor,
  type Stage,
  type StreamFilter,
} from "./filterOutput";
import { Inflater } from "./inflatedLength";
import { LzwStage } from "./lzwStage";
import { PredictorStage } from "./predictorStage";

export { PastLimit, type Predictor, type StreamFilter } from "./filterOutput";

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

/** What is read of the last filter's output is enough: it is read no further. */
class Enough extends Error {}

/** Keeps what the last filter makes, up to `most` bytes; `enough`, stops it past them. */
class Collector implements Stage {
  readonly pieces: Uint8Array[] = [];
  length = 0;
  constructor(
    private readonly most: number,
    private readonly enough = false,
  ) {}

  async write(piece: Uint8Array) {
    const kept = piece.subarray(0, Math.max(0, this.most - this.length));
    if (kept.length) this.pieces.push(kept.slice());
    this.length += kept.length;
    if (this.enough && kept.length < piece.length) throw new Enough();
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

/** Hands each piece the last filter makes to `take`, until it returns false. */
class Taker implements Stage {
  constructor(private readonly take: (piece: Uint8Array) => boolean) {}

  async write(piece: Uint8Array) {
    if (!this.take(piece)) throw new Enough();
  }

  async end() {}
}

/** `free`: the last filter is held to no limit, only those before it. */
async function run(
  filters: readonly StreamFilter[],
  pieces: AsyncIterable<Uint8Array>,
  stopPast: number,
  last: Stage | null,
  free = false,
): Promise<number> {
  const steps = stepsOf(filters);
  const tally = new Tally(stopPast, free ? steps.length - 1 : -1);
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

/** The most a filter ahead of the last one makes for it to read, where only the last one's is read. */
export const AHEAD_MOST = 64 * 1024 ** 2;

/** What was read of a stream: its first bytes, and whether they are all it makes. */
export interface DecodedPrefix {
  bytes: Uint8Array;
  complete: boolean;
}

/**
 * The first `most` bytes (or fewer, where that is all) `pieces` decode to through `filters`,
 * read no further than that; a filter ahead of the last stops past `aheadMost`.
 */
export async function decodedPrefix(
  filters: readonly StreamFilter[],
  pieces: AsyncIterable<Uint8Array>,
  most: number,
  aheadMost = AHEAD_MOST,
): Promise<DecodedPrefix> {
  const collector = new Collector(most, true);
  try {
    await run(filters, pieces, aheadMost, collector, true);
    return { bytes: collector.bytes, complete: true };
  } catch (err) {
    if (!(err instanceof Enough || err instanceof PastLimit)) throw err;
    return { bytes: collector.bytes, complete: false };
  }
}

/**
 * Everything `pieces` decode to through `filters`, handed to `take` piece by piece as it is
 * made, until `take` returns false; a filter ahead of the last stops past `aheadMost`. Resolves
 * whether all of it was handed on.
 */
export async function decodedPieces(
  filters: readonly StreamFilter[],
  pieces: AsyncIterable<Uint8Array>,
  take: (piece: Uint8Array) => boolean,
  aheadMost = AHEAD_MOST,
): Promise<boolean> {
  try {
    await run(filters, pieces, aheadMost, new Taker(take), true);
    return true;
  } catch (err) {
    if (!(err instanceof Enough || err instanceof PastLimit)) throw err;
    return false;
  }
}
