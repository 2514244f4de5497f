// Turns redaction boxes into pixels of a page or photo raster. Every box must cover its whole
// rectangle whatever state the caller left on the context, so the drawing state that could make
// a fill translucent or shifted is reset for each box and restored afterwards.
import type { RedactionBox } from "../detection/types";
import {
  averageMosaicCells,
  blurSchedule,
  boxToPixels,
  mosaicCellSize,
  type PixelRect,
} from "./paintGeometry";

export const BLACKOUT_FILL = "#000000";
export const WHITEOUT_FILL = "#FFFFFF";
export const DEFAULT_CUSTOM_FILL = "#475569";

export interface PainterOptions {
  /** Lower bound of a mosaic cell in pixels; by default 1 % of the raster's longer side. */
  minMosaicBlock?: number;
}

type Raster = HTMLCanvasElement | OffscreenCanvas;
type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

function context2d(canvas: Raster, willReadFrequently: boolean): Context2D {
  const ctx = canvas.getContext("2d", { willReadFrequently }) as Context2D | null;
  if (!ctx) throw new Error("Could not get 2D canvas context");
  return ctx;
}

function makeCanvas(width: number, height: number): Raster {
  if (typeof document !== "undefined") {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    return canvas;
  }
  return new OffscreenCanvas(width, height);
}

/** A new canvas holding the whole of `source` scaled to `width` by `height`, smoothed. */
export function resampleCanvas(
  source: CanvasImageSource & { width: number; height: number },
  width: number,
  height: number,
): Raster {
  const canvas = makeCanvas(width, height);
  const ctx = context2d(canvas, false);
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(source, 0, 0, source.width, source.height, 0, 0, width, height);
  return canvas;
}

// A caller's alpha, compositing mode, filter or shadow would leave part of the original showing
// through a box, and a caller's transform would move the box off the pixels it names.
function resetDrawingState(ctx: Context2D): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = "source-over";
  if ("filter" in ctx) ctx.filter = "none";
  ctx.shadowColor = "rgba(0, 0, 0, 0)";
  ctx.shadowBlur = 0;
  ctx.shadowOffsetX = 0;
  ctx.shadowOffsetY = 0;
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
}

/** A copy of the raster's axis-aligned rectangle; parts outside the raster are transparent. */
function copyRectangle(ctx: Context2D, rect: PixelRect, willReadFrequently: boolean) {
  const pixels = ctx.getImageData(rect.x, rect.y, rect.w, rect.h);
  const working = makeCanvas(rect.w, rect.h);
  const workingCtx = context2d(working, willReadFrequently);
  return { working, workingCtx, pixels };
}

function paintMosaic(
  ctx: Context2D,
  rect: PixelRect,
  box: RedactionBox,
  W: number,
  H: number,
  options?: PainterOptions,
) {
  const cell = mosaicCellSize(box.mosaicBlockSize, W, H, options?.minMosaicBlock);
  const { working, workingCtx, pixels } = copyRectangle(ctx, rect, true);
  averageMosaicCells(pixels.data, rect.w, rect.h, cell);
  workingCtx.putImageData(pixels, 0, 0);
  // Cells that average in transparent pixels are translucent; clearing first keeps the original
  // from showing through them.
  ctx.clearRect(-rect.w / 2, -rect.h / 2, rect.w, rect.h);
  ctx.drawImage(working, -rect.w / 2, -rect.h / 2);
}

function paintBlur(ctx: Context2D, rect: PixelRect, box: RedactionBox, W: number, H: number) {
  const { working, workingCtx, pixels } = copyRectangle(ctx, rect, false);
  workingCtx.putImageData(pixels, 0, 0);
  let current: Raster = working;
  for (const size of blurSchedule(rect.w, rect.h, W, H, box.blurRadius).slice(1)) {
    current = resampleCanvas(current, size.width, size.height);
  }
  ctx.clearRect(-rect.w / 2, -rect.h / 2, rect.w, rect.h);
  ctx.drawImage(current, -rect.w / 2, -rect.h / 2, rect.w, rect.h);
}

function fillBox(ctx: Context2D, rect: PixelRect, colour: string) {
  ctx.fillStyle = colour;
  ctx.fillRect(-rect.w / 2, -rect.h / 2, rect.w, rect.h);
}

function paintStyle(
  ctx: Context2D,
  rect: PixelRect,
  box: RedactionBox,
  W: number,
  H: number,
  options?: PainterOptions,
) {
  switch (box.style) {
    case "mosaic":
      return paintMosaic(ctx, rect, box, W, H, options);
    case "blur":
      return paintBlur(ctx, rect, box, W, H);
    case "whiteout":
      return fillBox(ctx, rect, WHITEOUT_FILL);
    case "custom":
      // The colour field accepts any text. An opaque base under the chosen colour means a
      // colour the canvas ignores (half-typed, invalid) or one with transparency still hides
      // everything beneath.
      fillBox(ctx, rect, DEFAULT_CUSTOM_FILL);
      if (box.customColor) fillBox(ctx, rect, box.customColor);
      return;
    default:
      return fillBox(ctx, rect, BLACKOUT_FILL);
  }
}

/** Paints every active box into the raster in place, later boxes over earlier ones. */
export function applyRedactionsToCanvas(
  canvas: Raster,
  boxes: readonly RedactionBox[],
  options?: PainterOptions,
): void {
  const ctx = context2d(canvas, true);
  const W = canvas.width;
  const H = canvas.height;
  for (const box of boxes) {
    if (!box.active) continue;
    const rect = boxToPixels(box.bbox, W, H);
    if (rect.w <= 0 || rect.h <= 0) continue;
    ctx.save();
    try {
      resetDrawingState(ctx);
      ctx.translate(rect.x + rect.w / 2, rect.y + rect.h / 2);
      if (rect.angle !== 0) ctx.rotate((rect.angle * Math.PI) / 180);
      paintStyle(ctx, rect, box, W, H, options);
    } finally {
      ctx.restore();
    }
  }
}
