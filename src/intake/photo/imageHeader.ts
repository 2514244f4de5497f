import { forEachJpegSegment, isJpeg } from "./jpegSegments";

// Reading a photo's pixel size from its header lets intake refuse a decompression bomb (a tiny
// file declaring billions of pixels) before any decoder allocates for it.

export type PhotoFormat = "jpeg" | "png" | "webp" | "heic";

const HEIF_BRANDS = new Set(["heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"]);

function ascii(bytes: Uint8Array, start: number, length: number): string {
  return String.fromCharCode(...bytes.subarray(start, start + length));
}

/** A file named or typed as HEIC/HEIF, as the converter decides. */
export function isHeicFile(file: { name?: string; type?: string }): boolean {
  const type = (file.type ?? "").toLowerCase();
  return type.includes("heic") || type.includes("heif") || /\.(heic|heif)$/i.test(file.name ?? "");
}

/**
 * The photo formats the studio opens, told by their first bytes (HEIC also by name or type,
 * as the converter decides). Anything else, a GIF, an SVG or a text file, gives null.
 */
export function sniffPhotoFormat(
  head: Uint8Array,
  file: { name?: string; type?: string } = {},
): PhotoFormat | null {
  if (head.length >= 3 && head[0] === 0xff && head[1] === 0xd8 && head[2] === 0xff) return "jpeg";
  if (head.length >= 8 && ascii(head, 0, 8) === "\x89PNG\r\n\x1a\n") return "png";
  if (head.length >= 12 && ascii(head, 0, 4) === "RIFF" && ascii(head, 8, 4) === "WEBP") {
    return "webp";
  }
  if (head.length >= 12 && ascii(head, 4, 4) === "ftyp" && HEIF_BRANDS.has(ascii(head, 8, 4))) {
    return "heic";
  }
  if (head.length > 0 && isHeicFile(file)) return "heic";
  return null;
}

export interface PixelSize {
  width: number;
  height: number;
}

function jpegSize(bytes: Uint8Array): PixelSize | null {
  let size: PixelSize | null = null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  forEachJpegSegment(bytes, (marker, p) => {
    const isFrame = marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker);
    if (!isFrame || p + 9 > bytes.length) return true;
    size = { height: view.getUint16(p + 5), width: view.getUint16(p + 7) };
    return false;
  });
  return size;
}

function webpSize(bytes: Uint8Array, view: DataView): PixelSize | null {
  const chunk = ascii(bytes, 12, 4);
  if (chunk === "VP8X" && bytes.length >= 30) {
    const w = bytes[24] | (bytes[25] << 8) | (bytes[26] << 16);
    const h = bytes[27] | (bytes[28] << 8) | (bytes[29] << 16);
    return { width: w + 1, height: h + 1 };
  }
  if (chunk === "VP8 " && bytes.length >= 30) {
    return { width: view.getUint16(26, true) & 0x3fff, height: view.getUint16(28, true) & 0x3fff };
  }
  if (chunk === "VP8L" && bytes.length >= 25) {
    const bits = view.getUint32(21, true);
    return { width: (bits & 0x3fff) + 1, height: ((bits >> 14) & 0x3fff) + 1 };
  }
  return null;
}

// A HEIF file (HEIC, AVIF) is a tree of boxes: the `meta` box names the primary item (`pitm`),
// keeps every item's properties in `iprp`/`ipco` and says which belong to which in `ipma`. The
// `ispe` property is an item's pixel size, which the decoder trusts as it allocates.

interface Box {
  type: string;
  /** Where the box's content starts, past its header. */
  start: number;
  /** Where the box ends; a box declared past the bytes at hand ends with them. */
  end: number;
}

function u16(bytes: Uint8Array, at: number): number {
  return (bytes[at] << 8) | bytes[at + 1];
}

function u32(bytes: Uint8Array, at: number): number {
  return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
}

/** The boxes between `from` and `to`; the walk stops at a header that does not fit or lies. */
function boxesIn(bytes: Uint8Array, from: number, to: number): Box[] {
  const boxes: Box[] = [];
  let at = from;
  while (at + 8 <= to) {
    let size = u32(bytes, at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    let start = at + 8;
    if (size === 1) {
      if (at + 16 > to) break;
      // A 64-bit size past 2^32 reaches beyond any bytes at hand.
      size = u32(bytes, at + 8) > 0 ? Infinity : u32(bytes, at + 12);
      start = at + 16;
    } else if (size === 0) {
      size = to - at;
    }
    if (size < start - at) break;
    const end = Math.min(to, at + size);
    boxes.push({ type, start, end });
    at = end;
  }
  return boxes;
}

const boxesInside = (bytes: Uint8Array, box: Box) => boxesIn(bytes, box.start, box.end);

function primaryItem(bytes: Uint8Array, pitm: Box): number | null {
  const version = bytes[pitm.start];
  if (version === 0) return pitm.start + 6 <= pitm.end ? u16(bytes, pitm.start + 4) : null;
  return pitm.start + 8 <= pitm.end ? u32(bytes, pitm.start + 4) : null;
}

/** The 1-based indices into `ipco` of the properties `ipma` gives the item. */
function propertiesOf(bytes: Uint8Array, ipma: Box, item: number): number[] {
  const version = bytes[ipma.start];
  const wideIndex = (bytes[ipma.start + 3] & 1) === 1;
  const idLength = version < 1 ? 2 : 4;
  const found: number[] = [];
  let at = ipma.start + 8;
  if (at > ipma.end) return found;
  const entries = u32(bytes, ipma.start + 4);
  for (let entry = 0; entry < entries && at + idLength + 1 <= ipma.end; entry++) {
    const id = idLength === 2 ? u16(bytes, at) : u32(bytes, at);
    const count = bytes[at + idLength];
    at += idLength + 1;
    for (let n = 0; n < count && at < ipma.end; n++) {
      const index = wideIndex ? u16(bytes, at) & 0x7fff : bytes[at] & 0x7f;
      at += wideIndex ? 2 : 1;
      if (id === item) found.push(index);
    }
  }
  return found;
}

function ispeSize(bytes: Uint8Array, box: Box): PixelSize | null {
  if (box.type !== "ispe" || box.start + 12 > box.end) return null;
  return { width: u32(bytes, box.start + 4), height: u32(bytes, box.start + 8) };
}

/**
 * The primary item's size as its `ispe` declares it. Where the primary item has none, the
 * largest `ispe` of any item stands in: the decoder would still allocate for that one. Null when
 * the bytes hold no `meta` box with an `ispe`, as when it lies past them.
 */
function heifSize(bytes: Uint8Array): PixelSize | null {
  const meta = boxesIn(bytes, 0, bytes.length).find((box) => box.type === "meta");
  if (!meta) return null;
  // `meta` is a full box: its version and flags come before the boxes inside.
  const inMeta = boxesIn(bytes, meta.start + 4, meta.end);
  const inProperties = inMeta
    .filter((box) => box.type === "iprp")
    .flatMap((iprp) => boxesInside(bytes, iprp));
  const sizes = inProperties
    .filter((box) => box.type === "ipco")
    .flatMap((ipco) => boxesInside(bytes, ipco))
    .map((property) => ispeSize(bytes, property));
  const pitm = inMeta.find((box) => box.type === "pitm");
  const primary = pitm ? primaryItem(bytes, pitm) : null;
  if (primary !== null) {
    const own = inProperties
      .filter((box) => box.type === "ipma")
      .flatMap((ipma) => propertiesOf(bytes, ipma, primary))
      .map((index) => sizes[index - 1])
      .find((size) => size);
    if (own) return own;
  }
  const declared = sizes.filter((size): size is PixelSize => size !== null);
  if (declared.length === 0) return null;
  return declared.reduce((largest, size) =>
    size.width * size.height > largest.width * largest.height ? size : largest,
  );
}

/** Pixel size as the header declares it (before any EXIF turn); null when not found. */
export function readDeclaredSize(bytes: Uint8Array): PixelSize | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (isJpeg(bytes)) return jpegSize(bytes);
  if (bytes.length >= 24 && ascii(bytes, 1, 3) === "PNG" && ascii(bytes, 12, 4) === "IHDR") {
    return { width: view.getUint32(16), height: view.getUint32(20) };
  }
  if (bytes.length >= 16 && ascii(bytes, 0, 4) === "RIFF" && ascii(bytes, 8, 4) === "WEBP") {
    return webpSize(bytes, view);
  }
  if (bytes.length >= 8 && ascii(bytes, 4, 4) === "ftyp") return heifSize(bytes);
  return null;
}
