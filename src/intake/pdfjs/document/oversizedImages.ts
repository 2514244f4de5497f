// The pages that draw a picture the PDF library leaves out for its size. The library leaves out,
// before reading a byte of it, a picture whose dictionary declares more pixels than it decodes
// (the dictionary's references followed, an inline image's too), and says so only in its
// worker's console, so the page's drawing carries no trace of it. A JPEG, JPEG 2000 or JBIG2
// picture is decoded at the size its own codestream gives, whatever the dictionary says: one
// whose codestream is past the limit is made to fail the library's check in the copy of the
// file the library reads, so it is left out unread too. The file's own objects are read here:
// the pictures' sizes, and which pages reach them through their resources and contents.
import { inlineImageReader, type InlineImage } from "./inlineImages";
import {
  dictionaryOf,
  entryOf,
  namesOf,
  readObjects,
  referenceOf,
  referencesIn,
  type DictionaryEntry,
  type PdfObject,
  type PdfObjects,
} from "./pdfObjects";
import { decodesPast, filtersNamed, isPast, pictureSize, type PictureSize } from "./pictureSize";
import { decodedPieces, knownFilters, type StreamFilter } from "./streamFilters";

const latin1 = new TextDecoder("latin1");

/** Which pages (numbered from 1) draw an oversized picture; "every" where that cannot be told. */
export type OversizedImagePages = ReadonlySet<number> | "every";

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
  /** The pages that draw a picture left out, once the content streams are read for theirs. */
  pages: Promise<OversizedImagePages>;
}

const NONE: OversizedImagePages = new Set();

/** The library's copy of the file: the bytes with the patches written over them. */
export function patched(bytes: Uint8Array, patches: readonly BytePatch[]): Uint8Array {
  for (const { at, text } of patches) {
    for (let i = 0; i < text.length; i++) bytes[at + i] = text.charCodeAt(i);
  }
  return bytes;
}

/** Patches that give a dictionary's width entries (both spellings) the value 0. */
function widthsZeroed(entries: readonly DictionaryEntry[], offset: number): BytePatch[] {
  return entries
    .filter((entry) => entry.key === "W" || entry.key === "Width")
    .map((entry) => ({ at: offset + entry.start, text: "0".padEnd(entry.end - entry.start) }));
}

/** The objects a head refers to, apart from its page-tree links (a page's parent, its kids). */
function references(head: string): number[] {
  const links = head.replace(
    /\/(?:Parent|P|Kids|Dest|Next|Prev|First|Last)\s*(\[[^\]]*\]|\d+\s+\d+\s+R)/g,
    "",
  );
  return [...links.matchAll(/(\d+)\s+\d+\s+R\b/g)].map((match) => Number(match[1]));
}

const isPage = (head: string) => /\/Type\s*\/Page(?![A-Za-z])/.test(head);
const isPageTree = (head: string) => /\/Type\s*\/Pages\b/.test(head);

/** The pages in order, from the page tree's root down its kids. */
function pagesInOrder(objects: Map<number, PdfObject>): number[] | null {
  const roots = [...objects].filter(
    ([, object]) => isPageTree(object.head) && !/\/Parent\s+\d/.test(object.head),
  );
  if (roots.length !== 1) return null;
  const pages: number[] = [];
  const seen = new Set<number>();
  const walk = (number: number) => {
    if (seen.has(number)) return;
    seen.add(number);
    const head = objects.get(number)?.head;
    if (head === undefined) return;
    if (isPage(head)) pages.push(number);
    else {
      const kids = /\/Kids\s*\[([^\]]*)\]/.exec(head)?.[1] ?? "";
      for (const kid of kids.matchAll(/(\d+)\s+\d+\s+R\b/g)) walk(Number(kid[1]));
    }
  };
  walk(roots[0][0]);
  return pages;
}

/**
 * The pages that reach one of the `leftOut` objects: through their resources, contents,
 * annotations and the forms those draw, or the resources they inherit. A file whose pages
 * are not top-level objects (packed into object streams) names every page.
 */
function pagesReaching(text: string, objects: PdfObjects, leftOut: Set<number>) {
  if (leftOut.size === 0) return NONE;
  // Objects packed into object streams are not read here, so no page can be cleared.
  if (/\/Type\s*\/ObjStm\b/.test(text)) return "every";
  const pages = pagesInOrder(objects.byNumber);
  if (!pages || pages.length === 0) return "every";
  const pageSet = new Set(pages);
  const drawing = new Set<number>();
  pages.forEach((page, index) => {
    const heads = [objects.byNumber.get(page)!.head];
    // Resources a page does not name are its ancestors'.
    if (!/\/Resources\b/.test(heads[0])) {
      let parent = /\/Parent\s+(\d+)\s+\d+\s+R/.exec(heads[0]);
      for (let depth = 0; parent && depth < 64; depth++) {
        const head = objects.byNumber.get(Number(parent[1]))?.head ?? "";
        const resources = /\/Resources\s*(\d+\s+\d+\s+R|<<)/.exec(head);
        if (resources) {
          heads.push(head.slice(resources.index).replace(/\/Kids\s*\[[^\]]*\]/, ""));
          break;
        }
        parent = /\/Parent\s+(\d+)\s+\d+\s+R/.exec(head);
      }
    }
    const seen = new Set<number>();
    const waiting = heads.flatMap(references);
    while (waiting.length > 0) {
      const number = waiting.pop()!;
      if (seen.has(number) || pageSet.has(number)) continue;
      seen.add(number);
      if (leftOut.has(number)) {
        drawing.add(index + 1);
        break;
      }
      const head = objects.byNumber.get(number)?.head;
      if (head !== undefined && !isPageTree(head)) waiting.push(...references(head));
    }
  });
  return drawing;
}

const isImage = (entries: readonly DictionaryEntry[]) =>
  namesOf(entryOf(entries, "Subtype")?.value)[0] === "Image";

/** The objects a value names, its reference followed to an array or dictionary of them. */
function namedThrough(value: string | undefined, objects: PdfObjects): number[] {
  if (value === undefined) return [];
  const target = referenceOf(value);
  const object = target === null ? undefined : objects.byNumber.get(target);
  return object && !object.stream ? referencesIn(object.head) : referencesIn(value);
}

/**
 * The streams that are drawn as operators: pages' contents, forms, tiling patterns and
 * annotations' looks (every stream with a bounding box) and Type3 glyphs.
 */
function contentStreams(objects: PdfObjects): Set<number> {
  const contents = new Set<number>();
  for (const object of objects.byNumber.values()) {
    if (!/\/(?:Contents|BBox|CharProcs)\b/.test(object.head)) continue;
    const entries = dictionaryOf(object.head);
    if (object.stream && entryOf(entries, "BBox")) contents.add(object.number);
    if (isPage(object.head)) {
      for (const n of namedThrough(entryOf(entries, "Contents")?.value, objects)) contents.add(n);
    }
    for (const n of namedThrough(entryOf(entries, "CharProcs")?.value, objects)) contents.add(n);
  }
  return contents;
}

/** An inline image as read for its size: its entries and the first of its data. */
interface InlineRead {
  entries: DictionaryEntry[];
  data: Uint8Array;
  whole: boolean;
  /** Where its entries' places are counted from in the stream's decoded bytes. */
  offset: number;
}

/** The first of an inline image's data kept for its codestream's header. */
const INLINE_HEAD = 64 * 1024;

async function inlineImagesOf(
  data: Uint8Array,
  filters: readonly StreamFilter[],
): Promise<InlineRead[]> {
  const images: InlineRead[] = [];
  const reader = inlineImageReader((image: InlineImage) =>
    images.push({
      entries: image.entries,
      // A copy: the piece it lies in is not kept for it.
      data: image.data.slice(0, INLINE_HEAD),
      whole: image.data.length <= INLINE_HEAD,
      offset: image.offset,
    }),
  );
  await decodedPieces(data, filters, (piece) => {
    reader.push(piece);
    return true;
  });
  reader.end();
  return images;
}

/**
 * Reads the file's pictures for those the library leaves out or would decode past `limit`:
 * resolves with the patches once the pictures in objects (and in content streams stored as
 * they are) are read; the pages follow once every content stream is.
 */
export async function readPictures(
  bytes: Uint8Array,
  limit: number,
  signal?: AbortSignal,
): Promise<PictureReading> {
  const text = latin1.decode(bytes);
  const objects = readObjects(text);
  // An encrypted file's streams are read by the library alone.
  const encrypted = /\/Encrypt\s*(?:\d+\s+\d+\s+R|<<)/.test(text);
  const leftOut = new Set<number>();
  const patches: BytePatch[] = [];

  // Pictures in objects. Every definition the file holds is made safe for the library; the
  // pages are told by the definitions in force.
  const masks = new Set<number>();
  const images: { object: PdfObject; entries: DictionaryEntry[]; size: PictureSize }[] = [];
  for (const object of objects.all) {
    if (!object.stream || !/\/Subtype\s*\/Image\b/.test(object.head)) continue;
    const entries = dictionaryOf(object.head);
    if (!isImage(entries)) continue;
    const data = bytes.subarray(object.stream.start, object.stream.end);
    const size = await pictureSize(entries, data, objects, { readCodestream: !encrypted });
    images.push({ object, entries, size });
    for (const key of ["SMask", "Mask"]) {
      const mask = referenceOf(entryOf(entries, key)?.value ?? "");
      if (mask !== null) masks.add(mask);
    }
  }
  const decodedPast = new Set<number>();
  for (const { object, entries, size } of images) {
    if (decodesPast(size, limit)) {
      decodedPast.add(object.number);
      patches.push(...widthsZeroed(entries, object.at));
    }
  }
  for (const { object, entries, size } of images) {
    const inForce = objects.byNumber.get(object.number) === object;
    // A picture's mask is decoded with it, at its size if it has none of its own.
    const maskedBy = ["SMask", "Mask"].some((key) =>
      decodedPast.has(referenceOf(entryOf(entries, key)?.value ?? "") ?? -1),
    );
    if (maskedBy && !decodedPast.has(object.number) && typeof size.declared === "number") {
      patches.push(...widthsZeroed(entries, object.at));
    }
    if (!inForce) continue;
    // A mask is drawn at its picture's size where it gives none; a picture drawn on its own
    // is left out without one.
    const sizeless = !masks.has(object.number) && typeof size.declared !== "number";
    if (isPast(size, limit) || sizeless || maskedBy) leftOut.add(object.number);
  }

  // Inline images, in the content streams that draw them.
  const readInline = async (object: PdfObject, filters: readonly StreamFilter[]) => {
    const { start, end } = object.stream!;
    for (const image of await inlineImagesOf(bytes.subarray(start, end), filters)) {
      const size = await pictureSize(image.entries, image.data, objects, { whole: image.whole });
      if (!isPast(size, limit)) continue;
      leftOut.add(object.number);
      // Stored as they are, the stream's bytes are the file's: the library is told here too.
      if (filters.length === 0 && decodesPast(size, limit)) {
        patches.push(...widthsZeroed(image.entries, start + image.offset));
      }
    }
  };
  const compressed: [PdfObject, StreamFilter[]][] = [];
  if (!encrypted) {
    for (const number of contentStreams(objects)) {
      const object = objects.byNumber.get(number);
      if (!object?.stream) continue;
      const { names, parameters } = filtersNamed(dictionaryOf(object.head), objects);
      const filters = knownFilters(names, parameters);
      if (!filters) continue;
      if (filters.length === 0) await readInline(object, filters);
      else compressed.push([object, filters]);
    }
  }
  const pages = (async () => {
    for (const [object, filters] of compressed) {
      if (signal?.aborted) break;
      await readInline(object, filters);
    }
    return pagesReaching(text, objects, leftOut);
  })();
  return { patches, pages };
}

/** Which pages draw a picture left out for its size, every content stream read. */
export async function oversizedImagePages(
  bytes: Uint8Array,
  limit: number,
): Promise<OversizedImagePages> {
  return (await readPictures(bytes, limit)).pages;
}
