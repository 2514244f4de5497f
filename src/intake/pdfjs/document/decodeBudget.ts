// How much a PDF's compressed streams inflate to, counted before the PDF library has to hold it.
// A few megabytes of Flate can stand for gigabytes (zeros compress a thousandfold, Flate of Flate
// a millionfold), and the library inflates a stream whole into its worker's memory: a 4 MB file
// once took five minutes and 11 GiB to open, and a web view with a memory limit is killed. Each
// stream's last filter is counted from its codes, without making what it stands for; a filter
// before it is inflated by the platform's decompressor. The count stops at the budget.
import { inflatedLength } from "./inflatedLength";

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

export type StreamFilter = "flate" | "lzw";

/**
 * The most each filter can make of one byte: Flate's longest match, 258 bytes, takes two bits at
 * the least; a 12-bit LZW code stands for at most 3,839 bytes.
 */
const MOST_GROWTH: Record<StreamFilter, number> = { flate: 1032, lzw: 2560 };

/** One stream of the file: where its bytes lie, the filters counted, whether it is a picture. */
export interface PdfStreamSpan {
  start: number;
  end: number;
  filters: StreamFilter[];
  image: boolean;
}

const latin1 = new TextDecoder("latin1");

const FILTER_NAMES: Record<string, StreamFilter> = {
  FlateDecode: "flate",
  Fl: "flate",
  LZWDecode: "lzw",
  LZW: "lzw",
};

/**
 * The filters a stream's dictionary names that are counted: the leading Flate and LZW ones, up
 * to the first of any other kind (the ones after it read what that one makes, which is bounded
 * by other means: a picture's pixels by its declared size).
 */
export function countedFilters(dictionary: string): StreamFilter[] {
  const match = /\/Filter\s*(\[[^\]]*\]|\/[^\s/<>[\]()]+)/.exec(dictionary);
  if (!match) return [];
  const counted: StreamFilter[] = [];
  for (const [, name] of match[1].matchAll(/\/([^\s/<>[\]()]+)/g)) {
    const filter = FILTER_NAMES[name];
    if (!filter) break;
    counted.push(filter);
  }
  return counted;
}

/** Where the dictionary that ends at `close` (just past its ">>") opens, or -1. */
function dictionaryStart(text: string, close: number): number {
  let depth = 0;
  for (let at = close - 2; at > 0; at--) {
    if (text[at] === ">" && text[at - 1] === ">") {
      depth++;
      at--;
    } else if (text[at] === "<" && text[at - 1] === "<") {
      if (depth === 0) return at - 1;
      depth--;
      at--;
    }
  }
  return -1;
}

/**
 * Every stream in the file whose data a counted filter decodes. Its length is read from the
 * dictionary where that is a number the data agrees with; otherwise the data runs to the next
 * "endstream", as the library itself reads a stream whose length is wrong.
 */
export function compressedStreams(bytes: Uint8Array): PdfStreamSpan[] {
  const text = latin1.decode(bytes);
  const spans: PdfStreamSpan[] = [];
  const keyword = />>\s*stream(\r\n|\n|\r)/g;
  for (let found = keyword.exec(text); found; found = keyword.exec(text)) {
    const close = found.index + 2;
    const open = dictionaryStart(text, close);
    if (open < 0) continue;
    const dictionary = text.slice(open, close);
    const filters = countedFilters(dictionary);
    if (filters.length === 0) continue;
    const start = found.index + found[0].length;
    const stated = /\/Length\s+(\d+)(?!\s+\d+\s+R)/.exec(dictionary);
    const length = stated ? Number(stated[1]) : -1;
    const ends =
      length >= 0 && /^\s*endstream/.test(text.slice(start + length, start + length + 12));
    const end = ends ? start + length : text.indexOf("endstream", start);
    if (end < 0) continue;
    spans.push({ start, end, filters, image: /\/Subtype\s*\/Image\b/.test(dictionary) });
    keyword.lastIndex = Math.max(keyword.lastIndex, end);
  }
  return spans;
}

/**
 * A decompressor hands on all it makes of one chunk at once, whatever is waiting downstream: a
 * 64 KiB piece of Flate makes 64 MiB at most, a whole stream of it gigabytes. So the data goes
 * in as pieces.
 */
const PIECE = 64 * 1024;

function inPieces(data: Uint8Array): ReadableStream<Uint8Array> {
  let at = 0;
  return new ReadableStream<Uint8Array>(
    {
      pull(controller) {
        if (at >= data.length) return controller.close();
        controller.enqueue(data.subarray(at, (at += PIECE)));
      },
    },
    { highWaterMark: 0 },
  );
}

/**
 * What one Flate filter makes of `data`, for the filter after it to read; null once it is past
 * `stopPast`, which the stream's end would be past too (none of its filters shrinks it much).
 */
async function inflatedWithin(data: Uint8Array, stopPast: number): Promise<Uint8Array | null> {
  const reader = inPieces(data)
    .pipeThrough(new DecompressionStream("deflate") as ReadableWritablePair<Uint8Array>)
    .getReader();
  const pieces: Uint8Array[] = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > stopPast) return null;
      pieces.push(value);
    }
  } catch {
    // Damaged data: what came out before is what the next filter reads.
  } finally {
    reader.cancel().catch(() => {});
  }
  const whole = new Uint8Array(total);
  let at = 0;
  for (const piece of pieces) whole.set(piece, (at += piece.length) - piece.length);
  return whole;
}

/** An LZW stream's decoded length, the way PDF reads it (early change, 9 to 12 bits a code). */
export function lzwDecodedLength(data: Uint8Array, stopPast: number): number {
  const lengths = new Uint32Array(4097);
  lengths.fill(1, 0, 256);
  let next = 258;
  let width = 9;
  let previous = -1;
  let total = 0;
  let buffer = 0;
  let bits = 0;
  for (const byte of data) {
    buffer = ((buffer << 8) | byte) & 0xffffff;
    bits += 8;
    while (bits >= width) {
      const code = (buffer >>> (bits - width)) & ((1 << width) - 1);
      bits -= width;
      if (code === 256) {
        next = 258;
        width = 9;
        previous = -1;
        continue;
      }
      if (code === 257) return total;
      let length: number;
      if (code < next) length = lengths[code];
      else if (code === next && previous >= 0) length = lengths[previous] + 1;
      else return total;
      if (previous >= 0 && next < 4096) lengths[next++] = lengths[previous] + 1;
      total += length;
      if (total > stopPast) return total;
      previous = code;
      if (next + 1 >= 1 << width && width < 12) width++;
    }
  }
  return total;
}

/** How many bytes the stream decodes to, counting stops once past `stopPast`. */
async function decodedLength(span: PdfStreamSpan, bytes: Uint8Array, stopPast: number) {
  let data = bytes.subarray(span.start, span.end);
  // LZW is counted by its codes' lengths where it comes first; behind a Flate filter, what the
  // Flate makes is counted.
  if (span.filters[0] === "lzw") return lzwDecodedLength(data, stopPast);
  const flates = span.filters.findIndex((filter) => filter !== "flate");
  const count = flates < 0 ? span.filters.length : flates;
  // Every Flate but the last is inflated for the next to read; the last is only counted.
  for (let i = 0; i < count - 1; i++) {
    const made = await inflatedWithin(data, stopPast);
    if (!made) return stopPast + 1;
    data = made;
  }
  return inflatedLength(data, stopPast);
}

/**
 * Rejects with `PdfTooLargeError` once the file's streams decode past `budget`: its pictures'
 * streams each on their own (a page draws its pictures one by one), all its other streams
 * together (the text of every page is read at open). Settles when every stream was counted.
 */
export async function checkDecodeBudget(
  bytes: Uint8Array,
  budget: number,
  signal?: AbortSignal,
): Promise<void> {
  const spans = compressedStreams(bytes);
  // What no stream can pass needs no counting: most files are far too small to reach the budget.
  const most = (span: PdfStreamSpan) =>
    span.filters.reduce((bound, filter) => bound * MOST_GROWTH[filter], span.end - span.start);
  const sharedMost = spans.reduce((sum, span) => (span.image ? sum : sum + most(span)), 0);
  if (sharedMost <= budget && spans.every((span) => most(span) <= budget)) return;
  let shared = 0;
  for (const span of spans) {
    if (signal?.aborted) return;
    const left = span.image ? budget : budget - shared;
    const length = await decodedLength(span, bytes, left);
    if (length > left) throw new PdfTooLargeError(budget);
    if (!span.image) shared += length;
  }
}
