import type { PixelSize } from "./photo/imageHeader";

// Browsers refuse (or silently blank) canvases beyond a side or area limit, and a decoded
// photo costs four bytes a pixel. Photos are scaled to fit the canvas limits; anything beyond
// the decode limit is refused before a decoder allocates for it.

export const MAX_CANVAS_SIDE = 16384;
export const MAX_CANVAS_PIXELS = 2 ** 26;
export const MAX_DECODE_PIXELS = 2 ** 28;

/** The largest size with the same aspect that fits the canvas limits (never enlarged). */
export function fitWithinCanvasLimits({ width, height }: PixelSize): PixelSize {
  const scale = Math.min(
    1,
    MAX_CANVAS_SIDE / width,
    MAX_CANVAS_SIDE / height,
    Math.sqrt(MAX_CANVAS_PIXELS / (width * height)),
  );
  if (scale >= 1) return { width, height };
  return {
    width: Math.max(1, Math.floor(width * scale)),
    height: Math.max(1, Math.floor(height * scale)),
  };
}

/** A photo scaled down to fit the canvas limits: its size before, and the size it got. */
export interface PhotoScaledDown {
  from: PixelSize;
  to: PixelSize;
}

export function exceedsDecodeLimit({ width, height }: PixelSize): boolean {
  return width * height > MAX_DECODE_PIXELS;
}

export class ImageTooLargeError extends Error {
  override name = "ImageTooLargeError";
  constructor(readonly size: PixelSize) {
    super(`The photo is too large to open (${size.width} × ${size.height} pixels)`);
  }
}
