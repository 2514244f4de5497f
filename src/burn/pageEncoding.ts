// Encodes a page raster as the compressed data of a PDF image: 8-bit RGB rows, each behind a
// PNG filter byte, deflated in zlib form. This is what a PNG's IDAT chunks hold, so a reader
// decodes it with the same PNG predictors; writing it directly spares the PNG container and
// the PDF library's decode and second compression of every page.

export interface EncodedPage {
  width: number;
  height: number;
  /** zlib data of the filtered rows; PDF FlateDecode with Predictor 15, 3 colours. */
  data: Uint8Array;
}

const FILTER_SUB = 1;
const FILTER_UP = 2;

/**
 * Filters RGBA pixels into PNG-predicted RGB rows. Alpha is composited over white, the page
 * colour a reader puts behind an image, so a translucent pixel shows as it did on the raster.
 */
export function filterRows(
  rgba: Uint8ClampedArray | Uint8Array,
  width: number,
  height: number,
): Uint8Array {
  const stride = width * 3;
  const out = new Uint8Array((stride + 1) * height);
  let previous = new Uint8Array(stride);
  let current = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const source = y * width * 4;
    for (let x = 0, i = source, j = 0; x < width; x++, i += 4, j += 3) {
      const a = rgba[i + 3];
      if (a === 255) {
        current[j] = rgba[i];
        current[j + 1] = rgba[i + 1];
        current[j + 2] = rgba[i + 2];
      } else {
        const white = 255 * (255 - a);
        current[j] = (rgba[i] * a + white + 127) / 255;
        current[j + 1] = (rgba[i + 1] * a + white + 127) / 255;
        current[j + 2] = (rgba[i + 2] * a + white + 127) / 255;
      }
    }
    // Choose between Up and Sub by the smaller sum of residuals, the usual PNG heuristic;
    // page rows are mostly repeats of the row above or runs of one colour.
    let upCost = 0;
    let subCost = 0;
    for (let j = 0; j < stride; j++) {
      const up = (current[j] - previous[j]) & 0xff;
      upCost += up < 128 ? up : 256 - up;
      const sub = (current[j] - (j >= 3 ? current[j - 3] : 0)) & 0xff;
      subCost += sub < 128 ? sub : 256 - sub;
    }
    const rowStart = y * (stride + 1);
    if (upCost <= subCost) {
      out[rowStart] = FILTER_UP;
      for (let j = 0; j < stride; j++) out[rowStart + 1 + j] = current[j] - previous[j];
    } else {
      out[rowStart] = FILTER_SUB;
      for (let j = 0; j < stride; j++) {
        out[rowStart + 1 + j] = current[j] - (j >= 3 ? current[j - 3] : 0);
      }
    }
    [previous, current] = [current, previous];
  }
  return out;
}

/** zlib-wrapped deflate through the platform's compressor. */
export async function deflate(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([bytes as BlobPart])
    .stream()
    .pipeThrough(new CompressionStream("deflate"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

export async function encodePage(
  rgba: Uint8ClampedArray | Uint8Array,
  width: number,
  height: number,
): Promise<EncodedPage> {
  return { width, height, data: await deflate(filterRows(rgba, width, height)) };
}

export function canEncodePages(): boolean {
  return typeof CompressionStream === "function";
}
