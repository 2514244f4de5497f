// What a stream's dictionary tells the decode count, read as the PDF library reads it: its
// filters (/F before /Filter, /DP before /DecodeParms, full or abbreviated names, each maybe a
// reference), their predictors, where its data ends, and whether it is a picture. A reference
// with more than one definition in the file gives every reading it may have.
import { nameOf, type FoundStream, type PdfObjects } from "./pdfObjects";
import { PdfName, type PdfDict, type PdfValue } from "./pdfSyntax";
import type { Predictor, StreamFilter } from "./streamFilters";

/** A stream's filters, the ones the count decodes, in one reading of its dictionary. */
export interface FilterChain {
  filters: StreamFilter[];
  /** Whether the count decodes every filter; a chain cut short ends at a filter it cannot. */
  whole: boolean;
}

/** A stream as the count reads it. */
export interface StreamReading {
  stream: FoundStream;
  /** Where its data ends. */
  end: number;
  chains: FilterChain[];
  image: boolean;
}

/** A dictionary that can be read in more ways than any file needs: counted as too costly. */
export class TooManyReadings extends Error {}

const MOST_READINGS = 16;

/** The filters the count decodes, by their full and abbreviated names. */
export const FILTER_KINDS: Record<string, StreamFilter["kind"]> = {
  FlateDecode: "flate",
  Fl: "flate",
  LZWDecode: "lzw",
  LZW: "lzw",
  ASCII85Decode: "ascii85",
  A85: "ascii85",
  ASCIIHexDecode: "asciiHex",
  AHx: "asciiHex",
  RunLengthDecode: "runLength",
  RL: "runLength",
};

/**
 * Filters whose output the count does not make: pictures, bounded by their declared size
 * elsewhere, and Brotli, which the platform cannot count piece by piece everywhere.
 */
const UNDECODED = new Set([
  "DCTDecode",
  "DCT",
  "JPXDecode",
  "JPX",
  "CCITTFaxDecode",
  "CCF",
  "JBIG2Decode",
  "BrotliDecode",
]);

/** The library's `dict.get(a, b)`: the first key present wins, even with a null value. */
function either(dict: PdfDict, first: string, second: string): PdfValue | undefined {
  return dict.has(first) ? dict.get(first) : dict.get(second);
}

/** `value || fallback` as the library computes a parameter, numbers as they are, others NaN. */
function numberOr(value: PdfValue | undefined, fallback: number): number {
  if (!value) return fallback;
  if (typeof value === "number") return value;
  return value === true ? 1 : NaN;
}

function predictorOf(params: PdfValue): Predictor | undefined {
  if (!(params instanceof Map)) return undefined;
  const method = numberOr(params.get("Predictor"), 1);
  // A predictor of another number makes the library read nothing: counting on is the safe side.
  if (method <= 1 || (method !== 2 && (method < 10 || method > 15))) return undefined;
  return {
    method,
    colors: numberOr(params.get("Colors"), 1),
    bitsPerComponent: numberOr(either(params, "BPC", "BitsPerComponent"), 8),
    columns: numberOr(params.get("Columns"), 1),
  };
}

/** EarlyChange as the library adds it to a code: true is 1, null 0, a name or string NaN. */
function earlyChangeOf(params: PdfValue): number {
  if (!(params instanceof Map) || !params.has("EarlyChange")) return 1;
  const value = params.get("EarlyChange");
  if (typeof value === "number") return value;
  if (value === true || value === false || value === null) return Number(value);
  return NaN;
}

/** One filter of a chain: decoded, passed over (a name the library does not know), or the end. */
function filterOf(name: PdfValue, params: PdfValue): StreamFilter | "pass" | "end" {
  const text = nameOf(name);
  // The library gives up on a stream whose filter is no name.
  if (text === null) return "end";
  if (UNDECODED.has(text)) return "end";
  const kind = FILTER_KINDS[text];
  if (!kind) return "pass";
  if (kind === "flate") return { kind, predictor: predictorOf(params) };
  if (kind === "lzw")
    return { kind, earlyChange: earlyChangeOf(params), predictor: predictorOf(params) };
  return { kind };
}

const PARAMETERS = ["Predictor", "Colors", "BPC", "BitsPerComponent", "Columns", "EarlyChange"];

/** A filter's parameters in each reading their references give. */
async function paramReadings(objects: PdfObjects, params: PdfValue): Promise<PdfValue[]> {
  let readings: PdfValue[] = [params];
  if (!(params instanceof Map)) return readings;
  for (const key of PARAMETERS) {
    if (!params.has(key)) continue;
    const values = await objects.resolve(params.get(key));
    if (values.length === 1 && values[0] === params.get(key)) continue;
    readings = readings.flatMap((reading) =>
      values.map((value) => new Map(reading as PdfDict).set(key, value)),
    );
    if (readings.length > MOST_READINGS) throw new TooManyReadings();
  }
  return readings;
}

/** Every reading of a stream's filters. */
export async function filterChains(dict: PdfDict, objects: PdfObjects): Promise<FilterChain[]> {
  const filters = await objects.resolve(either(dict, "F", "Filter"));
  const params = await objects.resolve(either(dict, "DP", "DecodeParms"));
  const chains: FilterChain[] = [];
  for (const filter of filters) {
    for (const param of params) {
      // Each position: the names it may hold and the parameters each may have.
      const positions: { names: PdfValue[]; params: PdfValue[] }[] = [];
      if (filter instanceof PdfName) {
        positions.push({ names: [filter], params: await paramReadings(objects, param) });
      } else if (Array.isArray(filter)) {
        for (let i = 0; i < filter.length; i++) {
          const own =
            Array.isArray(param) && i < param.length ? await objects.resolve(param[i]) : [null];
          const readings = (await Promise.all(own.map((p) => paramReadings(objects, p)))).flat();
          positions.push({ names: await objects.resolve(filter[i]), params: readings });
        }
      }
      let partial: { filters: StreamFilter[]; whole: boolean; ended: boolean }[] = [
        { filters: [], whole: true, ended: false },
      ];
      for (const { names, params: readings } of positions) {
        const next: typeof partial = [];
        for (const chain of partial) {
          if (chain.ended) {
            next.push(chain);
            continue;
          }
          for (const name of names) {
            for (const reading of readings) {
              const step = filterOf(name, reading);
              if (step === "end") next.push({ filters: chain.filters, whole: false, ended: true });
              else if (step === "pass") next.push(chain);
              else next.push({ ...chain, filters: [...chain.filters, step] });
            }
          }
        }
        partial = dedupe(next);
        if (partial.length > MOST_READINGS) throw new TooManyReadings();
      }
      chains.push(...partial.map(({ filters, whole }) => ({ filters, whole })));
    }
  }
  return dedupe(chains);
}

function dedupe<T>(chains: T[]): T[] {
  if (chains.length < 2) return chains;
  const seen = new Map<string, T>();
  for (const chain of chains) seen.set(JSON.stringify(chain), chain);
  return [...seen.values()];
}

const lengthOf = (value: PdfValue) =>
  typeof value === "number" && Number.isInteger(value) ? value : 0;

/** Where the data ends, of the `lengths` it may have and whether "endstream" `follows` each. */
function endOf(stream: FoundStream, lengths: PdfValue[], follows: boolean[]): number {
  const { container, dataStart } = stream;
  let end = -1;
  let searched = false;
  for (const [i, value] of lengths.entries()) {
    const length = lengthOf(value);
    if (follows[i]) {
      end = Math.max(end, dataStart + length);
    } else if (!searched) {
      searched = true;
      end = Math.max(end, container.endstreamFrom(dataStart));
    }
  }
  return Math.min(Math.max(end, dataStart), container.size);
}

/**
 * Where a stream's data ends: at its /Length where "endstream" follows it there, else at the
 * first "endstream" after its start, as the library reads it. Of several readings, the longest.
 */
export async function dataEnd(stream: FoundStream, objects: PdfObjects): Promise<number> {
  const lengths = await objects.resolve(stream.dict.get("Length"));
  const follows: boolean[] = [];
  for (const value of lengths) {
    follows.push(await objects.endstreamAt(stream.container, stream.dataStart + lengthOf(value)));
  }
  return endOf(stream, lengths, follows);
}

/** `dataEnd` at once, where its lengths and the bytes after them are at hand; else null. */
export function dataEndHeld(stream: FoundStream, objects: PdfObjects): number | null {
  const lengths = objects.resolveHeld(stream.dict.get("Length"));
  if (!lengths) return null;
  const follows: boolean[] = [];
  for (const value of lengths) {
    const found = objects.endstreamHeld(stream.container, stream.dataStart + lengthOf(value));
    if (found === null) return null;
    follows.push(found);
  }
  return endOf(stream, lengths, follows);
}

export async function readingOf(stream: FoundStream, objects: PdfObjects): Promise<StreamReading> {
  const subtypes = await objects.resolve(stream.dict.get("Subtype"));
  return {
    stream,
    end: await dataEnd(stream, objects),
    chains: await filterChains(stream.dict, objects),
    // A picture is held to the budget on its own: only a stream that is one in every reading.
    image: subtypes.every((subtype) => nameOf(subtype) === "Image"),
  };
}

/** Whether a reading leans on a reference the file has not (yet) been found to define. */
export function leansOnUnknown(dict: PdfDict, objects: PdfObjects): boolean {
  const direct = ["Length", "F", "Filter", "DP", "DecodeParms", "N", "First"].map((key) =>
    dict.get(key),
  );
  const inner = direct.flatMap((value) => (Array.isArray(value) ? value : []));
  return [...direct, ...inner].some((value) => objects.unknown(value));
}
