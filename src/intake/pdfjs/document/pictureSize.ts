// The sizes of one picture that decide whether the PDF library draws it: the one it checks
// against its pixel limit, read from the dictionary as the library reads it (W before Width,
// references followed), and the one it decodes at, which a JPEG, JPEG 2000 or JBIG2 codestream
// gives itself whatever the dictionary says.
import {
  codestreamSize,
  pixelsOf,
  type CodestreamKind,
  type HeaderReading,
} from "./codestreamSize";
import type { PdfDict, PdfValue } from "./pdfSyntax";
import { itemsOf, namesOf, numberOf, type FileObjects } from "./pictureObjects";
import { FILTER_KINDS } from "./streamDictionary";
import { decodedPrefix, type StreamFilter } from "./streamFilters";

export interface PictureSize {
  /**
   * The pixels the library checks against its limit: null where the dictionary gives no size
   * it accepts (it draws nothing then), "unknown" where a size lies in an object not read here.
   */
  declared: number | null | "unknown";
  /**
   * The pixels the codestream gives itself; Infinity where its header runs on past what is read
   * for it, or the filters ahead of it (or all its filters) cannot be read here; null where the
   * picture has no codestream, or its data is not read.
   */
  codestream: number | null;
}

const CODESTREAMS: Record<string, CodestreamKind> = {
  DCTDecode: "jpeg",
  DCT: "jpeg",
  JPXDecode: "jpx",
  JBIG2Decode: "jbig2",
};

/** How much is decoded for a header at first, and at the most, behind other filters. */
const HEADER_FIRST = 64 * 1024;
const HEADER_MOST = 16 * 1024 ** 2;

/** The parameters of one filter that change what it makes. */
export interface FilterParameters {
  predictor?: number;
  earlyChange?: number;
}

/**
 * The filters, as this reading knows them, or null where one is another kind, or a Flate or
 * LZW filter carries a predictor (what it makes is left for the library alone to read).
 */
export function knownFilters(
  names: readonly string[],
  parameters: readonly (FilterParameters | null)[],
): StreamFilter[] | null {
  const filters: StreamFilter[] = [];
  for (const [i, name] of names.entries()) {
    const kind = FILTER_KINDS[name];
    const given = parameters[i] ?? {};
    if (!kind || (given.predictor ?? 1) > 1) return null;
    filters.push(
      kind === "lzw" ? { kind, earlyChange: given.earlyChange === 0 ? 0 : 1 } : { kind },
    );
  }
  return filters;
}

/** The first of `keys` the dictionary holds, as the library's `dict.get(a, b)` reads it. */
function entryOf(dict: PdfDict, ...keys: string[]): PdfValue | undefined {
  const key = keys.find((key) => dict.has(key));
  return key === undefined ? undefined : dict.get(key);
}

function dimension(dict: PdfDict, objects: FileObjects, keys: string[]) {
  const entry = entryOf(dict, ...keys);
  if (entry === undefined) return null;
  const value = objects.resolved(entry);
  return value === undefined ? "unknown" : numberOf(value);
}

/** The size the library checks: both dimensions numbers other than zero. */
export function declaredPixels(dict: PdfDict, objects: FileObjects): PictureSize["declared"] {
  const width = dimension(dict, objects, ["W", "Width"]);
  const height = dimension(dict, objects, ["H", "Height"]);
  if (width === "unknown" || height === "unknown") return "unknown";
  return width && height ? width * height : null;
}

function parametersOf(value: PdfValue | undefined, objects: FileObjects): FilterParameters | null {
  const given = value === undefined ? undefined : objects.resolved(value);
  if (!(given instanceof Map)) return null;
  const read = (key: string) => {
    const entry = given.get(key);
    return entry === undefined ? undefined : (numberOf(objects.resolved(entry)) ?? undefined);
  };
  return { predictor: read("Predictor"), earlyChange: read("EarlyChange") };
}

/**
 * A stream's filters by name with their parameters, read as the library reads them: F before
 * Filter and DP before DecodeParms, in a stream's dictionary as in an inline image's.
 */
export function filtersNamed(dict: PdfDict, objects: FileObjects) {
  const filter = entryOf(dict, "F", "Filter");
  const named = filter === undefined ? undefined : objects.resolved(filter);
  const names = namesOf(named);
  const parameters = entryOf(dict, "DP", "DecodeParms");
  const given = parameters === undefined ? undefined : objects.resolved(parameters);
  const items = given === undefined ? [] : itemsOf(given);
  return {
    names,
    parameters: names.map((_, i) => parametersOf(items[i], objects)),
    /** Whether the filters lie in an object not read here. */
    unread: filter !== undefined && named === undefined,
  };
}

/** A picture's data: whole, or in pieces as its filters read it. */
export interface PictureData {
  whole(): Promise<Uint8Array>;
  pieces(): AsyncIterable<Uint8Array>;
}

/** Data held in memory, as a picture's data. */
export const heldData = (bytes: Uint8Array): PictureData => ({
  whole: async () => bytes,
  pieces: async function* () {
    yield bytes;
  },
});

/**
 * The size the picture's codestream gives itself, its filters ahead of it decoded as far as
 * its header goes. `whole` says whether `data` is all of the picture's data.
 */
async function codestreamPixels(
  dict: PdfDict,
  data: PictureData,
  whole: boolean,
  objects: FileObjects,
): Promise<number | null> {
  const { names, parameters, unread } = filtersNamed(dict, objects);
  // Filters that cannot be read here may hide a codestream of any size.
  if (unread) return Infinity;
  const at = names.findIndex((name) => name in CODESTREAMS);
  if (at < 0) return null;
  const ahead = knownFilters(names.slice(0, at), parameters);
  if (!ahead) return Infinity;
  const kind = CODESTREAMS[names[at]];
  // Data no filter stands before is read whole, as it lies.
  if (ahead.length === 0) {
    const reading = codestreamSize(kind, await data.whole(), whole);
    return reading === "more" ? Infinity : reading && pixelsOf(reading);
  }
  const readWithin = async (most: number): Promise<HeaderReading> => {
    const read = await decodedPrefix(ahead, data.pieces(), most);
    return codestreamSize(kind, read.bytes, read.complete && whole);
  };
  let reading = await readWithin(HEADER_FIRST);
  if (reading === "more") reading = await readWithin(HEADER_MOST);
  if (reading === "more") return Infinity;
  return reading && pixelsOf(reading);
}

/**
 * The picture's sizes from its dictionary's entries and its data; the codestream only where
 * `readCodestream` (an encrypted file's data cannot be read).
 */
export async function pictureSize(
  dict: PdfDict,
  data: PictureData,
  objects: FileObjects,
  { whole = true, readCodestream = true }: { whole?: boolean; readCodestream?: boolean } = {},
): Promise<PictureSize> {
  return {
    declared: declaredPixels(dict, objects),
    codestream: readCodestream ? await codestreamPixels(dict, data, whole, objects) : null,
  };
}

/**
 * Whether the library decodes a picture past `limit`: its own check passes (or may, where the
 * size lies in an object not read here) and its codestream is past the limit.
 */
export const decodesPast = (size: PictureSize, limit: number) =>
  (size.declared === "unknown" || (size.declared !== null && size.declared <= limit)) &&
  size.codestream !== null &&
  size.codestream > limit;

/** Whether the picture's real size, the larger of the two, is past `limit`. */
export const isPast = (size: PictureSize, limit: number) =>
  (typeof size.declared === "number" && size.declared > limit) ||
  (size.codestream !== null && size.codestream > limit);
