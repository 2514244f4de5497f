// A PDF's objects as the picture reading takes them, read by the file's one reader
// (pdfObjects.ts, a slice of the file at a time, never the whole file at once): the top-level
// definitions in file order, not those inside another object or a stream's data (an attached
// file may hold objects of its own), the last of each number the one in force.
import { PdfObjects, type Definition, type FoundStream } from "./pdfObjects";
import { breathing, Container, sourceOf } from "./fileWindow";
import { PdfName, PdfRef, type PdfDict, type PdfValue, type ValuePlace } from "./pdfSyntax";
import { dataEnd, dataEndHeld } from "./streamDictionary";

/** A picture's width entries, both spellings: the entries the library's copy may change. */
export const WIDTH_KEYS: ReadonlySet<string> = new Set(["W", "Width"]);

/** A stream's data goes into its first filter in pieces of this size. */
const PIECE = 64 * 1024;

/** One definition of an object in the file. */
export interface PdfObject {
  number: number;
  value: PdfValue;
  /** Its dictionary, where its value (or its stream's) is one. */
  dict: PdfDict | null;
  /** Where the values of its dictionary's width entries lie in the file, every one in order. */
  widths: ValuePlace[];
  /** Where its stream's data lies in the file, if it is a stream. */
  stream: { start: number; end: number } | null;
}

/** The objects of one file, and its data read a slice at a time. */
export class FileObjects {
  constructor(
    /** Every definition, in file order: an update's comes after what it replaces. */
    readonly all: PdfObject[],
    /** The last definition of each number, the one the file's updates leave in force. */
    readonly byNumber: Map<number, PdfObject>,
    /** The dictionaries after the file's "trailer" keywords. */
    readonly trailers: PdfValue[],
    private readonly file: Container,
  ) {}

  /**
   * A value as the library sees it: a reference followed to the object it names (once: the
   * library reads no reference to a reference for a number), or undefined where that object is
   * not in the file's top level. A stream stands for nothing here.
   */
  resolved(value: PdfValue): PdfValue | undefined {
    if (!(value instanceof PdfRef)) return value;
    const target = this.byNumber.get(value.num);
    if (!target) return undefined;
    return target.stream ? null : target.value;
  }

  /** A stream's data, whole. */
  async dataOf(object: PdfObject): Promise<Uint8Array> {
    const { start, end } = object.stream!;
    const { bytes, base } = await this.file.bytes(start, end);
    return bytes.subarray(start - base, end - base);
  }

  /** A stream's data in pieces, letting the page breathe while they are read. */
  piecesOf(object: PdfObject): AsyncIterable<Uint8Array> {
    const { start, end } = object.stream!;
    return breathing(this.file.pieces(start, end, PIECE));
  }
}

/**
 * The file's top-level objects, with their streams placed, read `chunkBytes` at a time. What a
 * stream holds is not read for objects, nor for trailers.
 */
export async function readObjects(
  file: Blob | Uint8Array,
  chunkBytes: number,
): Promise<FileObjects> {
  const source = sourceOf(file);
  const container = new Container(source, chunkBytes + 64 * 1024);
  const objects = new PdfObjects(container, source.size, { whole: true, placed: WIDTH_KEYS });
  await objects.scanFile(chunkBytes);
  const definitions = [...objects.definitions].flatMap(([number, list]) =>
    list.filter((definition) => definition.container === container).map((d) => ({ number, d })),
  );
  definitions.sort((a, b) => a.d.at - b.d.at);
  const streams = objects.streams
    .filter((stream) => stream.container === container)
    .sort((a, b) => a.dataStart - b.dataStart);
  const ends = new Map<FoundStream, number>();
  for (const stream of streams) {
    ends.set(stream, dataEndHeld(stream, objects) ?? (await dataEnd(stream, objects)));
  }

  // Whatever starts inside an object before it, or its stream's data, is part of that object.
  let until = 0;
  let next = 0;
  const outside = (at: number) => {
    for (; next < streams.length && streams[next].dataStart <= at; next++) {
      if (streams[next].dataStart >= until) until = ends.get(streams[next])!;
    }
    return at >= until;
  };
  const trailers = [...objects.trailers];
  const kept: PdfValue[] = [];
  const all: PdfObject[] = [];
  // A definition its header may give two numbers is listed under each.
  let previous: Definition | null = null;
  for (const { number, d } of definitions) {
    while (trailers.length > 0 && trailers[0].at < d.at) {
      const trailer = trailers.shift()!;
      if (outside(trailer.at)) kept.push(trailer.value);
    }
    if (d !== previous) {
      if (!outside(d.at)) continue;
      until = Math.max(until, d.end ?? d.at);
      previous = d;
    }
    const dict = d.stream?.dict ?? (d.value instanceof Map ? d.value : null);
    const stream = d.stream ? { start: d.stream.dataStart, end: ends.get(d.stream)! } : null;
    all.push({ number, value: d.value ?? null, dict, widths: d.places ?? [], stream });
  }
  for (const trailer of trailers) if (outside(trailer.at)) kept.push(trailer.value);
  const byNumber = new Map<number, PdfObject>();
  for (const object of all) byNumber.set(object.number, object);
  return new FileObjects(all, byNumber, kept, container);
}

/** A value's number, or null where it is none. */
export const numberOf = (value: PdfValue | undefined): number | null =>
  typeof value === "number" ? value : null;

/** The names a value holds: one name, or an array's names in order. */
export function namesOf(value: PdfValue | undefined): string[] {
  if (value instanceof PdfName) return [value.name];
  return Array.isArray(value) ? value.flatMap(namesOf) : [];
}

/** The values of an array; a value that is no array is its one item. */
export const itemsOf = (value: PdfValue): PdfValue[] => (Array.isArray(value) ? value : [value]);

/** The object a value refers to, if it is a reference. */
export const referenceOf = (value: PdfValue | undefined): number | null =>
  value instanceof PdfRef ? value.num : null;

/** Every object a value refers to, at any depth; `skipped` keys' references not. */
export function referencesIn(
  value: PdfValue | undefined,
  skipped: ReadonlySet<string> | null = null,
  found: number[] = [],
): number[] {
  if (value instanceof PdfRef) found.push(value.num);
  else if (Array.isArray(value)) for (const item of value) referencesIn(item, skipped, found);
  else if (value instanceof Map) {
    for (const [key, item] of value) {
      if (skipped?.has(key) && (item instanceof PdfRef || Array.isArray(item))) continue;
      referencesIn(item, skipped, found);
    }
  }
  return found;
}

/** Whether the value is a dictionary whose entry `key` is the name `name`. */
export const hasName = (value: PdfValue | undefined, key: string, name: string) =>
  value instanceof Map &&
  value.get(key) instanceof PdfName &&
  (value.get(key) as PdfName).name === name;
