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
import {
  dictionaryOf,
  entryOf,
  itemsOf,
  namesOf,
  numberOf,
  resolved,
  type DictionaryEntry,
  type PdfObjects,
} from "./pictureObjects";
import { decodedPrefix, knownFilters, type FilterParameters } from "./pictureFilters";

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

function dimension(entries: readonly DictionaryEntry[], objects: PdfObjects, keys: string[]) {
  const entry = entryOf(entries, ...keys);
  if (!entry) return null;
  const value = resolved(entry.value, objects);
  return value === undefined ? "unknown" : numberOf(value);
}

/** The size the library checks: both dimensions numbers other than zero. */
export function declaredPixels(
  entries: readonly DictionaryEntry[],
  objects: PdfObjects,
): PictureSize["declared"] {
  const width = dimension(entries, objects, ["W", "Width"]);
  const height = dimension(entries, objects, ["H", "Height"]);
  if (width === "unknown" || height === "unknown") return "unknown";
  return width && height ? width * height : null;
}

function parametersOf(value: string | undefined, objects: PdfObjects): FilterParameters | null {
  const given = value === undefined ? undefined : resolved(value, objects);
  if (!given?.startsWith("<<")) return null;
  const entries = dictionaryOf(given);
  const read = (key: string) => {
    const entry = entryOf(entries, key);
    return entry ? (numberOf(resolved(entry.value, objects)) ?? undefined) : undefined;
  };
  return { predictor: read("Predictor"), earlyChange: read("EarlyChange") };
}

/**
 * A stream's filters by name with their parameters, read as the library reads them: F before
 * Filter and DP before DecodeParms, in a stream's dictionary as in an inline image's.
 */
export function filtersNamed(entries: readonly DictionaryEntry[], objects: PdfObjects) {
  const filter = entryOf(entries, "F", "Filter");
  const named = filter && resolved(filter.value, objects);
  const names = namesOf(named);
  const parameters = entryOf(entries, "DP", "DecodeParms");
  const given = parameters ? resolved(parameters.value, objects) : undefined;
  const items = given === undefined ? [] : itemsOf(given);
  return {
    names,
    parameters: names.map((_, i) => parametersOf(items[i], objects)),
    /** Whether the filters lie in an object not read here. */
    unread: filter !== undefined && named === undefined,
  };
}

/**
 * The size the picture's codestream gives itself, its filters ahead of it decoded as far as
 * its header goes. `whole` says whether `data` is all of the picture's data.
 */
async function codestreamPixels(
  entries: readonly DictionaryEntry[],
  data: Uint8Array,
  whole: boolean,
  objects: PdfObjects,
): Promise<number | null> {
  const { names, parameters, unread } = filtersNamed(entries, objects);
  // Filters that cannot be read here may hide a codestream of any size.
  if (unread) return Infinity;
  const at = names.findIndex((name) => name in CODESTREAMS);
  if (at < 0) return null;
  const ahead = knownFilters(names.slice(0, at), parameters);
  if (!ahead) return Infinity;
  const kind = CODESTREAMS[names[at]];
  const readWithin = async (most: number): Promise<HeaderReading> => {
    const read = await decodedPrefix(data, ahead, most);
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
  entries: readonly DictionaryEntry[],
  data: Uint8Array,
  objects: PdfObjects,
  { whole = true, readCodestream = true }: { whole?: boolean; readCodestream?: boolean } = {},
): Promise<PictureSize> {
  return {
    declared: declaredPixels(entries, objects),
    codestream: readCodestream ? await codestreamPixels(entries, data, whole, objects) : null,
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
