// Encodes a page raster as the compressed data of a PDF image: 8-bit rows, each behind a PNG
// filter byte, deflated in zlib form. This is what a PNG's IDAT chunks hold, so a reader
// decodes it with the same PNG predictors; writing it directly spares the PNG container and
// the PDF library's decode and second compression of every page.

/** Colour components a sample: 3 for DeviceRGB, 1 for DeviceGray. */
export type PageColours = 1 | 3;

/** The colour spaces a page is written in, and the components of a sample in each. */
export const COLOUR_COMPONENTS = { DeviceGray: 1, DeviceRGB: 3 } as const;

export type PageColourSpace = keyof typeof COLOUR_COMPONENTS;

/**
 * A page picture as its PDF image is written: the entries of the image dictionary that tell a
 * reader how to read the bytes, and the bytes. The encoder says here what it wrote; the writer
 * writes these entries as they stand, so that the two cannot disagree.
 */
export interface EncodedPage {
  width: number;
  height: number;
  /** DeviceGray when every pixel of the page is neutral (red, green and blue equal). */
  colourSpace: PageColourSpace;
  bitsPerComponent: 8;
  /** zlib data of rows each behind a PNG filter byte, which PDF reads with Predictor 15. */
  filter: "FlateDecode";
  predictor: 15;
  data: Uint8Array;
}

/** The page whose `data` holds its deflated, PNG-filtered rows of 8-bit samples. */
export function deflatedPage(
  width: number,
  height: number,
  colourSpace: PageColourSpace,
  data: Uint8Array,
): EncodedPage {
  return {
    width,
    height,
    colourSpace,
    bitsPerComponent: 8,
    filter: "FlateDecode",
    predictor: 15,
    data,
  };
}

const FILTER_NONE = 0;
const FILTER_SUB = 1;
const FILTER_UP = 2;

/**
 * "none" leaves rows as they are, which suits rendered text best: deflate finds the repeated
 * glyph shapes along a row, and differences from the row above break them up. "adaptive"
 * picks None, Sub or Up for each row by the smallest sum of residuals (the usual PNG heuristic),
 * which suits scanned and photographic pages.
 */
export type RowFilter = "none" | "adaptive";

const residualCost = (value: number) => {
  const v = value & 0xff;
  return v < 128 ? v : 256 - v;
};

/**
 * True when red, green and blue are equal in every pixel: black text and grey antialiasing on
 * white. Such a page loses nothing as one grey sample a pixel, a third of the bytes to deflate.
 */
export function isNeutral(rgba: Uint8ClampedArray | Uint8Array): boolean {
  if (rgba.byteOffset % 4 === 0 && rgba.length % 4 === 0) {
    // A pixel a word: its three colour bytes agree when the word and the word shifted by one
    // byte agree where the colours sit, which depends on the platform's byte order.
    const words = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length / 4);
    const colourMask =
      new Uint8Array(new Uint32Array([0x01020304]).buffer)[0] === 4 ? 0xffff : 0xffff00;
    for (let i = 0; i < words.length; i++) {
      const word = words[i];
      if (((word ^ (word >>> 8)) & colourMask) !== 0) return false;
    }
    return true;
  }
  for (let i = 0; i < rgba.length; i += 4) {
    const r = rgba[i];
    if (r !== rgba[i + 1] || r !== rgba[i + 2]) return false;
  }
  return true;
}

/** Fills `row` with row `y`'s samples; false when the row cannot be written that way. */
type RowReader = (y: number, row: Uint8Array) => boolean;

// Alpha is composited over white, the page colour a reader puts behind an image, so a
// translucent pixel shows as it did on the raster.
function rowReader(
  rgba: Uint8ClampedArray | Uint8Array,
  width: number,
  colours: PageColours,
): RowReader {
  return (y, row) => {
    for (let x = 0, i = y * width * 4, j = 0; x < width; x++, i += 4, j += colours) {
      const a = rgba[i + 3];
      if (a === 255) {
        row[j] = rgba[i];
        if (colours === 3) {
          row[j + 1] = rgba[i + 1];
          row[j + 2] = rgba[i + 2];
        }
      } else {
        const white = 255 * (255 - a) + 127;
        row[j] = (rgba[i] * a + white) / 255;
        if (colours === 3) {
          row[j + 1] = (rgba[i + 1] * a + white) / 255;
          row[j + 2] = (rgba[i + 2] * a + white) / 255;
        }
      }
    }
    return true;
  };
}

const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/**
 * Reads rows as one grey sample a pixel a word at a time, refusing a row with a pixel whose
 * colours differ; null where the pixels cannot be read as words of red first.
 */
function neutralRowReader(rgba: Uint8ClampedArray | Uint8Array, width: number): RowReader | null {
  if (!LITTLE_ENDIAN || rgba.byteOffset % 4 !== 0 || rgba.length % 4 !== 0) return null;
  const words = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length / 4);
  return (y, row) => {
    for (let x = 0, i = y * width; x < width; x++, i++) {
      const word = words[i];
      // red against green, green against blue
      if (((word ^ (word >>> 8)) & 0xffff) !== 0) return false;
      const a = word >>> 24;
      const r = word & 0xff;
      row[x] = a === 255 ? r : (r * a + 255 * (255 - a) + 127) / 255;
    }
    return true;
  };
}

/** The rows `first` to `first + count` filtered; null as soon as `read` refuses a row. */
function filterWith(
  read: RowReader,
  stride: number,
  colours: PageColours,
  filter: RowFilter,
  first: number,
  count: number,
): Uint8Array | null {
  const out = new Uint8Array((stride + 1) * count);
  let previous = new Uint8Array(stride);
  let current = new Uint8Array(stride);
  for (let y = first; y < first + count; y++) {
    if (!read(y, current)) return null;
    const rowStart = (y - first) * (stride + 1);
    let type = FILTER_NONE;
    if (filter === "adaptive") {
      let noneCost = 0;
      let upCost = 0;
      let subCost = 0;
      for (let j = 0; j < stride; j++) {
        noneCost += residualCost(current[j]);
        upCost += residualCost(current[j] - previous[j]);
        subCost += residualCost(current[j] - (j >= colours ? current[j - colours] : 0));
      }
      if (upCost < noneCost && upCost <= subCost) type = FILTER_UP;
      else if (subCost < noneCost) type = FILTER_SUB;
    }
    out[rowStart] = type;
    if (type === FILTER_NONE) {
      out.set(current, rowStart + 1);
    } else if (type === FILTER_UP) {
      for (let j = 0; j < stride; j++) out[rowStart + 1 + j] = current[j] - previous[j];
    } else {
      for (let j = 0; j < stride; j++) {
        out[rowStart + 1 + j] = current[j] - (j >= colours ? current[j - colours] : 0);
      }
    }
    [previous, current] = [current, previous];
  }
  return out;
}

/**
 * Filters RGBA pixels into PNG-predicted rows of `colours` samples a pixel, rows `first` to
 * `first + count`; with one colour the red sample stands for all three, so only neutral pixels
 * may be written that way. Alpha is composited over white.
 */
export function filterRows(
  rgba: Uint8ClampedArray | Uint8Array,
  width: number,
  height: number,
  filter: RowFilter = "adaptive",
  first = 0,
  count = height - first,
  colours: PageColours = 3,
): Uint8Array {
  return filterWith(
    rowReader(rgba, width, colours),
    width * colours,
    colours,
    filter,
    first,
    count,
  )!;
}

/**
 * The rows as `filterRows` writes them with one colour, checking every pixel for neutral on the
 * way; null when one is not, as the page then needs all three colours.
 */
export function filterNeutralRows(
  rgba: Uint8ClampedArray | Uint8Array,
  width: number,
  height: number,
  filter: RowFilter = "adaptive",
): Uint8Array | null {
  const read = neutralRowReader(rgba, width);
  if (!read) return isNeutral(rgba) ? filterRows(rgba, width, height, filter, 0, height, 1) : null;
  return filterWith(read, width, 1, filter, 0, height);
}

const SAMPLE_ROWS = 64;

/** The rows from the middle of the page that the filter is chosen on. */
function middleStrip(height: number) {
  const count = Math.min(height, SAMPLE_ROWS);
  return { first: Math.floor((height - count) / 2), count };
}

/** The row filter that compresses a strip from the middle of the page better. */
export async function chooseRowFilter(
  rgba: Uint8ClampedArray | Uint8Array,
  width: number,
  height: number,
  colours: PageColours = 3,
): Promise<RowFilter> {
  const { first, count } = middleStrip(height);
  const [plain, adaptive] = await Promise.all([
    deflate(filterRows(rgba, width, height, "none", first, count, colours)),
    deflate(filterRows(rgba, width, height, "adaptive", first, count, colours)),
  ]);
  return plain.length <= adaptive.length ? "none" : "adaptive";
}

/**
 * zlib-wrapped deflate through the platform's compressor. The bytes are written into the
 * stream directly: reading them through a Blob first costs a page several milliseconds more,
 * as the Blob's data is handed to the browser and streamed back.
 */
export async function deflate(bytes: Uint8Array): Promise<Uint8Array> {
  const compressor = new CompressionStream("deflate");
  const writer = compressor.writable.getWriter();
  const writing = writer.write(bytes as BufferSource).then(() => writer.close());
  // A failure shows in the reading as well; the writing's own rejection must not go unhandled.
  writing.catch(() => {});
  const reader = compressor.readable.getReader();
  const chunks: Uint8Array[] = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    length += value.length;
  }
  await writing;
  if (chunks.length === 1) return chunks[0];
  const out = new Uint8Array(length);
  let offset = 0;
  for (const chunk of chunks) {
    out.set(chunk, offset);
    offset += chunk.length;
  }
  return out;
}

export async function encodePage(
  rgba: Uint8ClampedArray | Uint8Array,
  width: number,
  height: number,
): Promise<EncodedPage> {
  // The middle strip the filter is chosen on tells whether the page may be grey; the whole page
  // is checked as its rows are filtered, and filtered again in colour if a pixel is not grey.
  const { first, count } = middleStrip(height);
  if (isNeutral(rgba.subarray(first * width * 4, (first + count) * width * 4))) {
    const filter = await chooseRowFilter(rgba, width, height, 1);
    const rows = filterNeutralRows(rgba, width, height, filter);
    if (rows) return deflatedPage(width, height, "DeviceGray", await deflate(rows));
  }
  const filter = await chooseRowFilter(rgba, width, height, 3);
  const data = await deflate(filterRows(rgba, width, height, filter, 0, height, 3));
  return deflatedPage(width, height, "DeviceRGB", data);
}

export function canEncodePages(): boolean {
  return typeof CompressionStream === "function";
}

export interface PngImage {
  width: number;
  height: number;
  bitDepth: number;
  colorType: number;
  interlace: number;
  /** The IDAT chunks' data joined: zlib data of the filtered rows. */
  data: Uint8Array;
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const PNG_RGB = 2;

/** Reads a PNG's header and compressed image data; null when it is no well-formed PNG. */
export function readPng(bytes: Uint8Array): PngImage | null {
  if (bytes.length < 33 || PNG_SIGNATURE.some((b, i) => bytes[i] !== b)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const chunks: Uint8Array[] = [];
  let header: Omit<PngImage, "data"> | null = null;
  let total = 0;
  for (let p = 8; p + 12 <= bytes.length;) {
    const length = view.getUint32(p);
    const type = String.fromCharCode(bytes[p + 4], bytes[p + 5], bytes[p + 6], bytes[p + 7]);
    const start = p + 8;
    if (start + length + 4 > bytes.length) return null;
    if (type === "IHDR" && length >= 13) {
      header = {
        width: view.getUint32(start),
        height: view.getUint32(start + 4),
        bitDepth: bytes[start + 8],
        colorType: bytes[start + 9],
        interlace: bytes[start + 12],
      };
    } else if (type === "IDAT") {
      chunks.push(bytes.subarray(start, start + length));
      total += length;
    } else if (type === "IEND") {
      break;
    }
    p = start + length + 4;
  }
  if (!header || chunks.length === 0) return null;
  const data = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    data.set(chunk, offset);
    offset += chunk.length;
  }
  return { ...header, data };
}

/**
 * The encoded page held in a PNG, when the PNG is of the one layout a PDF image takes as it
 * stands: 8-bit RGB, not interlaced. Any other PNG gives null.
 */
export function pageFromPng(bytes: Uint8Array): EncodedPage | null {
  const png = readPng(bytes);
  if (!png || png.bitDepth !== 8 || png.colorType !== PNG_RGB || png.interlace !== 0) return null;
  return deflatedPage(png.width, png.height, "DeviceRGB", png.data);
}
