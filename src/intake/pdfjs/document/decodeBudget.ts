// How much a PDF's compressed streams decode to, counted before the PDF library has to hold it.
// A few kilobytes of Flate can stand for gigabytes (zeros compress a thousandfold, Flate of Flate
// a millionfold), and the library decodes a stream whole into its worker's memory: a 4 MB file
// once took five minutes and 11 GiB to open, and a web view with a memory limit is killed. The
// file is read as the library reads it (see pdfSyntax.ts and pdfObjects.ts), a chunk at a time,
// and each stream's filters are decoded in order, piece by piece, the last one only counted
// (streamFilters.ts). The count stops at the budget.
import { PdfObjects, TooCostly, type FoundStream } from "./pdfObjects";
import { breathing, Container, sourceOf } from "./fileWindow";
import { parseObject, type PdfDict } from "./pdfSyntax";
import {
  filterChains,
  leansOnUnknown,
  readingOf,
  TooManyReadings,
  type StreamReading,
} from "./streamDictionary";
import { decodedBytes, decodedLength, PastLimit, type StreamFilter } from "./streamFilters";

/** The most decoded stream data a document may hold, on a machine of any size. */
export const DECODE_BUDGET_CEILING = 1024 ** 3;

/** A PDF whose streams inflate to more than can be read safely. */
export class PdfTooLargeError extends Error {
  override name = "PdfTooLargeError";
  constructor(readonly budget: number) {
    super(`The PDF's streams decode to more than ${budget} bytes`);
  }
}

/**
 * The budget for this machine: a quarter of the memory the web view reports, at most the
 * ceiling. An engine that reports none (WebKit) gets the ceiling.
 */
export function decodeBudget(deviceMemoryGiB: number | undefined): number {
  if (typeof deviceMemoryGiB !== "number" || !(deviceMemoryGiB > 0)) return DECODE_BUDGET_CEILING;
  return Math.min(DECODE_BUDGET_CEILING, Math.floor((deviceMemoryGiB * 1024 ** 3) / 4));
}

/** How much of the file is read and scanned at once: memory stays flat whatever its size. */
export const FILE_CHUNK = 16 * 1024 ** 2;
/** A stream's data goes into its first filter in pieces of this size. */
const PIECE = 64 * 1024;
/** The most of an object stream's decoded bytes read for the objects in it. */
const OBJECT_STREAM_MOST = 64 * 1024 ** 2;

/**
 * The most each filter can make of one byte: Flate's longest match, 258 bytes, takes two bits
 * at the least; one LZW code of the library's stands for up to about 69,000 bytes and takes nine
 * bits or more; RunLength repeats a byte 128 times for two; an ASCII85 "z" is four zeros.
 */
const MOST_GROWTH: Record<StreamFilter["kind"], number> = {
  flate: 1032,
  lzw: 65536,
  ascii85: 4,
  asciiHex: 1,
  runLength: 128,
};

/**
 * The most `filters` can make of `bytes`: a predictor adds at most a row to what it reads. An
 * LZW EarlyChange other than 0 or 1 can stop its codes growing, and the library reads endless
 * zeros: no bound.
 */
function mostDecoded(filters: readonly StreamFilter[], bytes: number): number {
  let most = bytes;
  for (const filter of filters) {
    if (filter.kind === "lzw" && filter.earlyChange !== 0 && filter.earlyChange !== 1)
      return Infinity;
    most *= MOST_GROWTH[filter.kind];
    const predictor = "predictor" in filter ? filter.predictor : undefined;
    if (predictor) {
      const { columns, colors, bitsPerComponent } = predictor;
      most += Math.max(0, (columns * colors * bitsPerComponent + 7) >> 3);
    }
  }
  return most;
}

/** The count was called off. */
class Stopped extends Error {}

/** A stream's data in pieces, letting the page breathe every few dozen milliseconds. */
async function* dataOf(reading: StreamReading, signal?: AbortSignal): AsyncGenerator<Uint8Array> {
  const { container, dataStart } = reading.stream;
  for await (const piece of breathing(container.pieces(dataStart, reading.end, PIECE))) {
    if (signal?.aborted) throw new Stopped();
    yield piece;
  }
}

function integerIn(values: unknown[]): number | null {
  const found = values.find((value) => typeof value === "number" && Number.isInteger(value));
  return typeof found === "number" ? found : null;
}

/**
 * Reads the objects inside object streams (any stream with an integer /N and /First, as the
 * library takes them): a filter, parameter or length a stream refers to may live there. One
 * whose dictionary refers to objects not found yet waits for the object streams read before it.
 */
async function readObjectStreams(objects: PdfObjects, budget: number, signal?: AbortSignal) {
  const read = new Set<FoundStream>();
  // Patient, one leaning on an object not found yet waits; once none can go on, it goes first.
  for (let patient = true; ;) {
    let progressed = false;
    for (let i = 0; i < objects.streams.length; i++) {
      const stream = objects.streams[i];
      if (read.has(stream) || !stream.dict.has("N") || !stream.dict.has("First")) continue;
      if (patient && leansOnUnknown(stream.dict, objects)) continue;
      read.add(stream);
      progressed = true;
      patient = true;
      const n = integerIn(await objects.resolve(stream.dict.get("N")));
      const first = integerIn(await objects.resolve(stream.dict.get("First")));
      if (n === null || first === null || n <= 0) continue;
      const reading = await readingOf(stream, objects);
      for (const chain of reading.chains) {
        if (!chain.whole) continue;
        const bytes = await decodedBytes(
          chain.filters,
          dataOf(reading, signal),
          budget,
          OBJECT_STREAM_MOST,
        );
        objects.indexObjectStream(bytes, n, first);
      }
    }
    if (!progressed && !patient) break;
    if (!progressed) patient = false;
  }
}

async function readings(
  file: Blob | Uint8Array,
  budget: number,
  signal: AbortSignal | undefined,
  chunkBytes: number,
): Promise<StreamReading[]> {
  const source = sourceOf(file);
  const objects = new PdfObjects(new Container(source, chunkBytes + 64 * 1024), source.size);
  await objects.scanFile(chunkBytes, signal);
  if (signal?.aborted) throw new Stopped();
  await readObjectStreams(objects, budget, signal);
  const found: StreamReading[] = [];
  for (const stream of objects.streams) found.push(await readingOf(stream, objects));
  return found;
}

/**
 * Rejects with `PdfTooLargeError` once the file's streams decode past `budget`: its pictures'
 * streams each on their own (a page draws its pictures one by one), all its other streams
 * together (the text of every page is read at open). Settles when every stream was counted, or
 * quietly once `signal` is aborted. The file is read `chunkBytes` at a time.
 */
export async function checkDecodeBudget(
  file: Blob | Uint8Array,
  budget: number,
  signal?: AbortSignal,
  chunkBytes = FILE_CHUNK,
): Promise<void> {
  try {
    const streams = await readings(file, budget, signal, chunkBytes);
    // What no stream can pass needs no counting: most files are far too small to reach it.
    const most = (reading: StreamReading) =>
      Math.max(
        0,
        ...reading.chains.map((chain) =>
          chain.filters.length
            ? mostDecoded(chain.filters, reading.end - reading.stream.dataStart)
            : 0,
        ),
      );
    const sharedMost = streams.reduce(
      (sum, reading) => (reading.image ? sum : sum + most(reading)),
      0,
    );
    if (sharedMost <= budget && streams.every((reading) => most(reading) <= budget)) return;
    let shared = 0;
    for (const reading of streams) {
      if (signal?.aborted) return;
      const left = reading.image ? budget : budget - shared;
      let length = 0;
      for (const chain of reading.chains) {
        if (
          chain.filters.length === 0 ||
          mostDecoded(chain.filters, reading.end - reading.stream.dataStart) === 0
        )
          continue;
        length = Math.max(
          length,
          await decodedLength(chain.filters, dataOf(reading, signal), left),
        );
      }
      if (!reading.image) shared += length;
    }
  } catch (err) {
    if (err instanceof Stopped) return;
    if (err instanceof PastLimit || err instanceof TooCostly || err instanceof TooManyReadings) {
      throw new PdfTooLargeError(budget);
    }
    throw err;
  }
}

/** One stream's data and the filters counted, for a look at what the count reads. */
export interface PdfStreamSpan {
  start: number;
  end: number;
  filters: StreamFilter["kind"][];
  image: boolean;
}

/** Every stream in the file whose data a counted filter decodes, in its first reading. */
export async function compressedStreams(file: Blob | Uint8Array): Promise<PdfStreamSpan[]> {
  const streams = await readings(file, Infinity, undefined, FILE_CHUNK);
  return streams
    .filter((reading) => reading.chains[0]?.filters.length)
    .map((reading) => ({
      start: reading.stream.dataStart,
      end: reading.end,
      filters: reading.chains[0].filters.map((filter) => filter.kind),
      image: reading.image,
    }));
}

/** The filters a dictionary's inside names that the count decodes, up to one it cannot. */
export async function countedFilters(dictionary: string): Promise<StreamFilter["kind"][]> {
  const bytes = new TextEncoder().encode(`<<${dictionary}>>`);
  const dict = parseObject(bytes, 0, true).value as PdfDict;
  const objects = new PdfObjects(Container.ofBytes(bytes), bytes.length);
  const [chain] = await filterChains(dict, objects);
  return chain ? chain.filters.map((filter) => filter.kind) : [];
}
