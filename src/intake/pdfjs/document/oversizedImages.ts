// The pages that draw a picture the PDF library leaves out for its size. The library leaves out,
// before reading a byte of it, a picture whose dictionary declares more pixels than it decodes
// (the dictionary's references followed, an inline image's too), and says so only in its
// worker's console, so the page's drawing carries no trace of it. A JPEG, JPEG 2000 or JBIG2
// picture is decoded at the size its own codestream gives, whatever the dictionary says: one
// whose codestream is past the limit is made to fail the library's check in the copy of the
// file the library reads, so it is left out unread too. The file's own objects are read here:
// the pictures' sizes, and which pages reach them through their resources and contents. They
// are read by the file's one reader (pictureObjects.ts), a slice of the file at a time, and
// their data through the one filter chain (streamFilters.ts).
import { inlineImageReader, type InlineImage } from "./inlineImages";
import { PdfRef, type PdfDict, type PdfValue, type ValuePlace } from "./pdfSyntax";
import { FILE_CHUNK } from "./decodeBudget";
import {
  hasName,
  namesOf,
  readObjects,
  referenceOf,
  referencesIn,
  type FileObjects,
  type PdfObject,
} from "./pictureObjects";
import { isPage, pageReach } from "./pageReach";
import {
  decodesPast,
  filtersNamed,
  heldData,
  isPast,
  knownFilters,
  pictureSize,
  type PictureData,
  type PictureSize,
} from "./pictureSize";
import { AHEAD_MOST, decodedPieces, decodedPrefix, type StreamFilter } from "./streamFilters";

/** Bytes of the file to write over in the copy the library reads: `text` at `at`. */
export interface BytePatch {
  at: number;
  text: string;
}

export interface PictureReading {
  /**
   * What the library's copy of the file says otherwise: each picture it would decode past the
   * limit (and each picture masked by one) given a width of 0, which it draws nothing of.
   */
  patches: BytePatch[];
  /**
   * Whether the page numbered `pageNumber` (from 1) draws a picture left out, once the content
   * streams it draws are read for theirs. Where the pages cannot be told apart, every page
   * that may is named.
   */
  leavesOut: (pageNumber: number) => Promise<boolean>;
}

/** The library's copy of the file: the bytes with the patches written over them. */
export function patched(bytes: Uint8Array, patches: readonly BytePatch[]): Uint8Array {
  for (const { at, text } of patches) {
    for (let i = 0; i < text.length; i++) bytes[at + i] = text.charCodeAt(i);
  }
  return bytes;
}

/** Patches that give a dictionary's width entries (both spellings) the value 0. */
function widthsZeroed(widths: readonly ValuePlace[], offset: number): BytePatch[] {
  return widths.map((place) => ({
    at: offset + place.start,
    text: "0".padEnd(place.end - place.start),
  }));
}

const isImage = (dict: PdfDict | null) => !!dict && namesOf(dict.get("Subtype"))[0] === "Image";

/** The mask a picture's entry names, if it names one. */
const maskOf = (dict: PdfDict, key: string) => referenceOf(dict.get(key)) ?? -1;

/** The objects a value names, its reference followed to an array or dictionary of them. */
function namedThrough(value: PdfValue | undefined, objects: FileObjects): number[] {
  if (value === undefined) return [];
  const object = value instanceof PdfRef ? objects.byNumber.get(value.num) : undefined;
  return object && !object.stream ? referencesIn(object.value) : referencesIn(value);
}

/** A stream's data as a picture's: whole, or in pieces, a slice of the file at a time. */
const streamData = (object: PdfObject, objects: FileObjects): PictureData => ({
  whole: () => objects.dataOf(object),
  pieces: () => objects.piecesOf(object),
});

/** The entries of a stream that says nothing of what it is, as a page's contents say nothing. */
const PLAIN_STREAM = new Set(["Length", "Filter", "DecodeParms", "F", "DP", "DL"]);

/**
 * The streams that are drawn as operators: pages' contents, forms, tiling patterns and
 * annotations' looks (every stream with a bounding box), Type3 glyphs, and every stream that
 * says nothing of what it is (pages packed into object streams name their contents unread).
 */
function contentStreams(objects: FileObjects): Set<number> {
  const contents = new Set<number>();
  for (const object of objects.byNumber.values()) {
    const { dict } = object;
    if (!dict) continue;
    if (object.stream && [...dict.keys()].every((key) => PLAIN_STREAM.has(key))) {
      contents.add(object.number);
    }
    if (object.stream && dict.has("BBox")) contents.add(object.number);
    if (isPage(dict)) {
      for (const n of namedThrough(dict.get("Contents"), objects)) contents.add(n);
    }
    for (const n of namedThrough(dict.get("CharProcs"), objects)) contents.add(n);
  }
  return contents;
}

/** An inline image as read for its size: its entries and the first of its data. */
interface InlineRead {
  dict: PdfDict;
  widths: ValuePlace[];
  data: Uint8Array;
  whole: boolean;
  /** Where its entries' places are counted from in the stream's decoded bytes. */
  offset: number;
}

/** The first of an inline image's data kept for its codestream's header. */
const INLINE_HEAD = 64 * 1024;

/**
 * The inline images of a content stream: stored as it is, its data whole; behind a Flate filter
 * last, piece by piece as it inflates; behind any other, whole, within the most a filter ahead
 * of the last makes.
 */
async function inlineImagesOf(
  data: PictureData,
  filters: readonly StreamFilter[],
  signal?: AbortSignal,
): Promise<InlineRead[]> {
  const images: InlineRead[] = [];
  const reader = inlineImageReader((image: InlineImage) =>
    images.push({
      dict: image.dict,
      widths: image.widths,
      // A copy: the piece it lies in is not kept for it.
      data: image.data.slice(0, INLINE_HEAD),
      whole: image.data.length <= INLINE_HEAD,
      offset: image.offset,
    }),
  );
  const take = (piece: Uint8Array) => {
    reader.push(piece);
    return !signal?.aborted;
  };
  if (filters.length === 0) take(await data.whole());
  else if (filters.at(-1)!.kind === "flate") await decodedPieces(filters, data.pieces(), take);
  else take((await decodedPrefix(filters, data.pieces(), AHEAD_MOST)).bytes);
  reader.end();
  return images;
}

/** A dictionary that names the file's encryption, as a trailer or a cross-reference stream does. */
const namesEncryption = (value: PdfValue) =>
  value instanceof Map &&
  (value.get("Encrypt") instanceof PdfRef || value.get("Encrypt") instanceof Map);

/**
 * Reads the file's pictures for those the library leaves out or would decode past `limit`.
 * Resolves with the patches once the pictures in objects, and in content streams stored as
 * they are, are read; compressed content streams are read after, piece by piece. The file is
 * read `chunkBytes` at a time.
 */
export async function readPictures(
  file: Blob | Uint8Array,
  limit: number,
  signal?: AbortSignal,
  chunkBytes = FILE_CHUNK,
): Promise<PictureReading> {
  const objects = await readObjects(file, chunkBytes);
  // An encrypted file's streams are read by the library alone.
  const encrypted = [...objects.trailers, ...objects.all.map((object) => object.value)].some(
    namesEncryption,
  );
  const leftOut = new Set<number>();
  const patches: BytePatch[] = [];

  // Pictures in objects. Every definition the file holds is made safe for the library; the
  // pages are told by the definitions in force. A picture whose mask is past the limit is left
  // out with it.
  const masks = new Set<number>();
  const images: { object: PdfObject; dict: PdfDict; size: PictureSize }[] = [];
  for (const object of objects.all) {
    const { dict } = object;
    if (!object.stream || !dict || !isImage(dict)) continue;
    const data = streamData(object, objects);
    const size = await pictureSize(dict, data, objects, { readCodestream: !encrypted });
    images.push({ object, dict, size });
    for (const key of ["SMask", "Mask"]) {
      const mask = referenceOf(dict.get(key));
      if (mask !== null) masks.add(mask);
    }
  }
  // The library checks no mask's size: a mask past the limit is decoded with its picture.
  const pastMasks = new Set<number>();
  for (const { object, size } of images) {
    if (decodesPast(size, limit)) patches.push(...widthsZeroed(object.widths, 0));
    if (masks.has(object.number) && isPast(size, limit)) pastMasks.add(object.number);
  }
  for (const { object, dict, size } of images) {
    const masked = ["SMask", "Mask"].some((key) => pastMasks.has(maskOf(dict, key)));
    if (masked && !decodesPast(size, limit)) patches.push(...widthsZeroed(object.widths, 0));
    if (objects.byNumber.get(object.number) !== object) continue;
    // A mask is drawn at its picture's size where it gives none; a picture drawn on its own
    // is left out without one.
    const sizeless = !masks.has(object.number) && typeof size.declared !== "number";
    if (isPast(size, limit) || sizeless || masked) leftOut.add(object.number);
  }

  // Inline images, in the content streams that draw them.
  const readInline = async (object: PdfObject, filters: readonly StreamFilter[]) => {
    const { start } = object.stream!;
    const data = streamData(object, objects);
    for (const image of await inlineImagesOf(data, filters, signal)) {
      const size = await pictureSize(image.dict, heldData(image.data), objects, {
        whole: image.whole,
      });
      if (!isPast(size, limit)) continue;
      leftOut.add(object.number);
      // Stored as they are, the stream's bytes are the file's: the library is told here too.
      if (filters.length === 0 && decodesPast(size, limit)) {
        patches.push(...widthsZeroed(image.widths, start + image.offset));
      }
    }
  };
  const compressed = new Map<number, () => Promise<void>>();
  if (!encrypted) {
    for (const number of contentStreams(objects)) {
      const object = objects.byNumber.get(number);
      if (!object?.stream || !object.dict) continue;
      const { names, parameters, unread } = filtersNamed(object.dict, objects);
      const filters = unread ? null : knownFilters(names, parameters);
      if (!filters) continue;
      if (filters.length === 0) await readInline(object, filters);
      else {
        // A stream that cannot be read for its images names none.
        let read: Promise<void> | undefined;
        compressed.set(number, () => (read ??= readInline(object, filters).catch(() => {})));
      }
    }
  }
  // The compressed ones are read when a page asks: each page its own, or all of them one by one
  // where the pages' reach cannot be told. Reading them all at once would take the script thread
  // from the open while it reads the pages' text.
  let everyRead: Promise<void> | undefined;
  const readEvery = () =>
    (everyRead ??= (async () => {
      for (const read of compressed.values()) {
        if (signal?.aborted) break;
        await read();
      }
    })());
  const packed = objects.all.some(
    (object) => object.stream && hasName(object.dict, "Type", "ObjStm"),
  );
  const reach = pageReach(objects.byNumber, packed);
  const leavesOut = async (pageNumber: number) => {
    if (!reach) {
      await readEvery();
      return leftOut.size > 0;
    }
    const reached = reach(pageNumber);
    await Promise.all([...reached].map((number) => compressed.get(number)?.()));
    return [...reached].some((number) => leftOut.has(number));
  };
  return { patches, leavesOut };
}
