import { roundHalfUp } from "../../foundation/rounding";

export interface PageSize {
  width: number;
  height: number;
}

/** The page size before any page or photo is known (A4 in points). */
export const DEFAULT_PAGE_SIZE: PageSize = { width: 595, height: 842 };

/** The zoom the header's Fit Page sets, whatever the page and the window. */
export const FIT_PAGE_ZOOM = 0.72;

/** Longest side of a photo on display, in CSS pixels at zoom 1. */
const PHOTO_MAX_SIDE = 1400;

const NARROW_WINDOW = 640;
const MIN_ZOOM = 0.15;
const MIN_FREE_SPACE = 80;

export interface FitInput {
  viewportWidth: number;
  viewportHeight: number;
  pageWidth: number;
  pageHeight: number;
  windowWidth: number;
}

/**
 * The zoom that fits the page into the viewport, never above 1 nor below 0.15, to two decimals;
 * null when the page has no size or the viewport leaves too little room to judge.
 */
export function fitZoom(input: FitInput): number | null {
  if (!(input.pageWidth > 0 && input.pageHeight > 0)) return null;
  const margin = input.windowWidth < NARROW_WINDOW ? 24 : 80;
  const freeWidth = input.viewportWidth - margin;
  const freeHeight = input.viewportHeight - margin;
  if (!(freeWidth > MIN_FREE_SPACE && freeHeight > MIN_FREE_SPACE)) return null;
  const z = Math.min(1, freeWidth / input.pageWidth, freeHeight / input.pageHeight);
  return roundHalfUp(Math.max(MIN_ZOOM, z) * 100) / 100;
}

export interface ImageSize {
  naturalWidth?: number;
  naturalHeight?: number;
  width?: number;
  height?: number;
}

/** A photo fitted into 1400 pixels on its longer side, never enlarged; 800 × 600 when unknown. */
export function photoPageSize(image: ImageSize): PageSize {
  const w = image.naturalWidth || image.width || 800;
  const h = image.naturalHeight || image.height || 600;
  const f = Math.min(1, PHOTO_MAX_SIDE / Math.max(w, h));
  return { width: roundHalfUp(w * f), height: roundHalfUp(h * f) };
}
