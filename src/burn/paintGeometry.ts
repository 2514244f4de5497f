// The arithmetic of painting, kept apart from the canvas so that the figures can be checked
// without a browser.
import type { BoxRect } from "../model/records";
import { roundHalfUp as nearest } from "../foundation/rounding";

export interface PixelRect {
  x: number;
  y: number;
  w: number;
  h: number;
  /** Degrees clockwise about the centre. */
  angle: number;
}

const LEAST_MOSAIC_CELL = 4;
const MOSAIC_BOUND_DIVISOR = 100;
const BLUR_REFERENCE_RADIUS = 20;
const BLUR_SIDE_DIVISOR = 45;
const LEAST_BLUR_FACTOR = 8;
const LEAST_BLUR_TARGET = 2;

/**
 * Each value is converted on its own, so the right edge is `x + w` rather than a conversion of
 * the percent right edge; two boxes that touch in percent may therefore overlap by a pixel.
 */
export function boxToPixels(bbox: BoxRect, width: number, height: number): PixelRect {
  return {
    x: nearest((bbox.x / 100) * width),
    y: nearest((bbox.y / 100) * height),
    w: nearest((bbox.w / 100) * width),
    h: nearest((bbox.h / 100) * height),
    angle: bbox.rotation ?? 0,
  };
}

/** Edge of one mosaic cell in pixels. `minBlock` replaces the default bound when given. */
export function mosaicCellSize(
  blockSize: number | undefined,
  rasterWidth: number,
  rasterHeight: number,
  minBlock?: number,
): number {
  const bound = minBlock ?? Math.max(rasterWidth, rasterHeight) / MOSAIC_BOUND_DIVISOR;
  return Math.max(LEAST_MOSAIC_CELL, nearest(Math.max(blockSize || 0, bound)));
}

export interface Size {
  width: number;
  height: number;
}

/**
 * The raster sizes a blur passes through: the box's own size first, then each halving towards
 * the target and each doubling back, ending at the box's size again (or staying at it when the
 * box is already no larger than the target).
 */
export function blurSchedule(
  boxWidth: number,
  boxHeight: number,
  rasterWidth: number,
  rasterHeight: number,
  blurRadius: number | undefined,
): Size[] {
  const strength = (blurRadius || BLUR_REFERENCE_RADIUS) / BLUR_REFERENCE_RADIUS;
  const factor = Math.max(
    LEAST_BLUR_FACTOR,
    (Math.max(rasterWidth, rasterHeight) / BLUR_SIDE_DIVISOR) * strength,
  );
  const targetWidth = Math.max(LEAST_BLUR_TARGET, nearest(boxWidth / factor));
  const targetHeight = Math.max(LEAST_BLUR_TARGET, nearest(boxHeight / factor));
  const sizes: Size[] = [{ width: boxWidth, height: boxHeight }];
  let width = boxWidth;
  let height = boxHeight;
  while (width > targetWidth || height > targetHeight) {
    const nextWidth = Math.max(targetWidth, Math.floor(width / 2));
    const nextHeight = Math.max(targetHeight, Math.floor(height / 2));
    if (nextWidth === width && nextHeight === height) break;
    width = nextWidth;
    height = nextHeight;
    sizes.push({ width, height });
  }
  while (width < boxWidth || height < boxHeight) {
    width = Math.min(boxWidth, width * 2);
    height = Math.min(boxHeight, height * 2);
    sizes.push({ width, height });
  }
  return sizes;
}

/**
 * Replaces every cell of an RGBA pixel block by the rounded mean of its pixels, channel by
 * channel (alpha included, transparent pixels counted like any other). Cells start at the
 * top-left corner; the last row and column may be narrower.
 */
export function averageMosaicCells(
  pixels: Uint8ClampedArray,
  width: number,
  height: number,
  cell: number,
): void {
  for (let top = 0; top < height; top += cell) {
    const bottom = Math.min(height, top + cell);
    for (let left = 0; left < width; left += cell) {
      const right = Math.min(width, left + cell);
      let r = 0;
      let g = 0;
      let b = 0;
      let a = 0;
      for (let row = top; row < bottom; row++) {
        for (let i = (row * width + left) * 4, end = (row * width + right) * 4; i < end; i += 4) {
          r += pixels[i];
          g += pixels[i + 1];
          b += pixels[i + 2];
          a += pixels[i + 3];
        }
      }
      const count = (bottom - top) * (right - left);
      const mr = nearest(r / count);
      const mg = nearest(g / count);
      const mb = nearest(b / count);
      const ma = nearest(a / count);
      for (let row = top; row < bottom; row++) {
        for (let i = (row * width + left) * 4, end = (row * width + right) * 4; i < end; i += 4) {
          pixels[i] = mr;
          pixels[i + 1] = mg;
          pixels[i + 2] = mb;
          pixels[i + 3] = ma;
        }
      }
    }
  }
}

/**
 * The whole-pixel rectangle of the raster that a turned box can touch: its turned corners
 * plus one pixel for the smoothed edge, cut to the raster. Empty when the box lies outside.
 */
export function turnedBounds(rect: PixelRect, rasterWidth: number, rasterHeight: number) {
  const radians = (rect.angle * Math.PI) / 180;
  const cos = Math.abs(Math.cos(radians));
  const sin = Math.abs(Math.sin(radians));
  const halfWidth = (rect.w / 2) * cos + (rect.h / 2) * sin;
  const halfHeight = (rect.w / 2) * sin + (rect.h / 2) * cos;
  const cx = rect.x + rect.w / 2;
  const cy = rect.y + rect.h / 2;
  const left = Math.max(0, Math.floor(cx - halfWidth) - 1);
  const top = Math.max(0, Math.floor(cy - halfHeight) - 1);
  const right = Math.min(rasterWidth, Math.ceil(cx + halfWidth) + 1);
  const bottom = Math.min(rasterHeight, Math.ceil(cy + halfHeight) + 1);
  return { x: left, y: top, w: Math.max(0, right - left), h: Math.max(0, bottom - top) };
}

/**
 * Lays `over` onto `under` (both RGBA, not premultiplied, same size) by the coverage held in
 * the alpha of `mask`: a fully covered pixel becomes `over` exactly, transparency included; a
 * pixel on the box's smoothed edge becomes the coverage-weighted mix of the two, so it is as
 * opaque as they are. Uncovered pixels are left alone.
 */
export function layByCoverage(
  under: Uint8ClampedArray,
  over: Uint8ClampedArray,
  mask: Uint8ClampedArray,
): void {
  for (let i = 0; i < under.length; i += 4) {
    const coverage = mask[i + 3] / 255;
    if (coverage === 0) continue;
    const overAlpha = (over[i + 3] / 255) * coverage;
    const underAlpha = (under[i + 3] / 255) * (1 - coverage);
    const alpha = overAlpha + underAlpha;
    if (alpha === 0) {
      under.fill(0, i, i + 4);
      continue;
    }
    for (let k = 0; k < 3; k++) {
      under[i + k] = (over[i + k] * overAlpha + under[i + k] * underAlpha) / alpha;
    }
    under[i + 3] = alpha * 255;
  }
}
