// Turns redaction boxes into pixels of a page or photo raster. Every box must cover its whole
// rectangle whatever state the caller left on the context, so the drawing state that could make
// a fill translucent or shifted is reset for each box and restored afterwards.
import { DEFAULT_CUSTOM_COLOR, type RedactionBox } from "../model/records";
import {
  averageMosaicCells,
  blurSchedule,
  boxToPixels,
  layByCoverage,
  mosaicCellSize,
  turnedBounds,
  type PixelRect,
} from "./paintGeometry";

export const BLACKOUT_FILL = "#000000";
export const WHITEOUT_FILL = "#FFFFFF";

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

// How far the treated picture is stretched past a turned box's edge, in pixels: more than the
// one pixel that the edge's smoothing reaches, so every edge pixel samples the picture alone.
const EDGE_PADDING = 3;

/**
 * Puts the treated picture of a box (its own size) in place of the box's pixels. Mosaic cells
 * that average in pixels beyond the raster edge are translucent, so the picture replaces what
 * is there rather than being laid over it, or the original would show through.
 */
function replaceBox(ctx: Context2D, rect: PixelRect, treated: Raster) {
  if (rect.angle === 0) {
    // Whole-pixel edges: clearing and drawing are exact.
    ctx.clearRect(-rect.w / 2, -rect.h / 2, rect.w, rect.h);
    ctx.drawImage(treated, -rect.w / 2, -rect.h / 2, rect.w, rect.h);
    return;
  }
  replaceTurnedBox(ctx, rect, treated);
}

// A turned edge cuts pixels partly. Clearing and then drawing there would each count the cut,
// and an opaque photo would come out see-through along the edge; instead each edge pixel mixes
// the picture and the original by how much of it the box covers.
function replaceTurnedBox(ctx: Context2D, rect: PixelRect, treated: Raster) {
  const W = ctx.canvas.width;
  const H = ctx.canvas.height;
  const area = turnedBounds(rect, W, H);
  if (area.w === 0 || area.h === 0) return;
  const pad = EDGE_PADDING;
  const padded = makeCanvas(rect.w + 2 * pad, rect.h + 2 * pad);
  const paddedCtx = context2d(padded, false);
  // Nearest-pixel stretching repeats the edge rows and columns exactly.
  paddedCtx.imageSmoothingEnabled = false;
  const { w, h } = rect;
  const pieces: [number, number, number, number, number, number, number, number][] = [
    [0, 0, w, h, pad, pad, w, h],
    [0, 0, w, 1, pad, 0, w, pad],
    [0, h - 1, w, 1, pad, pad + h, w, pad],
    [0, 0, 1, h, 0, pad, pad, h],
    [w - 1, 0, 1, h, pad + w, pad, pad, h],
    [0, 0, 1, 1, 0, 0, pad, pad],
    [w - 1, 0, 1, 1, pad + w, 0, pad, pad],
    [0, h - 1, 1, 1, 0, pad + h, pad, pad],
    [w - 1, h - 1, 1, 1, pad + w, pad + h, pad, pad],
  ];
  for (const [sx, sy, sw, sh, dx, dy, dw, dh] of pieces) {
    paddedCtx.drawImage(treated, sx, sy, sw, sh, dx, dy, dw, dh);
  }

  const turn = (target: Context2D) => {
    target.setTransform(1, 0, 0, 1, rect.x + w / 2 - area.x, rect.y + h / 2 - area.y);
    target.rotate((rect.angle * Math.PI) / 180);
  };
  const picture = makeCanvas(area.w, area.h);
  const pictureCtx = context2d(picture, true);
  pictureCtx.imageSmoothingEnabled = true;
  pictureCtx.imageSmoothingQuality = "high";
  turn(pictureCtx);
  pictureCtx.drawImage(padded, -w / 2 - pad, -h / 2 - pad);
  const mask = makeCanvas(area.w, area.h);
  const maskCtx = context2d(mask, true);
  turn(maskCtx);
  maskCtx.fillStyle = "#ffffff";
  maskCtx.fillRect(-w / 2, -h / 2, w, h);

  const original = ctx.getImageData(area.x, area.y, area.w, area.h);
  const coverage = maskCtx.getImageData(0, 0, area.w, area.h).data;
  layByCoverage(original.data, pictureCtx.getImageData(0, 0, area.w, area.h).data, coverage);
  // Written back row by row over the covered run only: a pixel the box does not reach is not
  // even read back and rewritten, which could shift a translucent one by a unit.
  for (let row = 0; row < area.h; row++) {
    let first = -1;
    let last = -1;
    for (let column = 0; column < area.w; column++) {
      if (coverage[(row * area.w + column) * 4 + 3] === 0) continue;
      if (first < 0) first = column;
      last = column;
    }
    if (first >= 0) ctx.putImageData(original, area.x, area.y, first, row, last - first + 1, 1);
  }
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
  replaceBox(ctx, rect, working);
}

function paintBlur(ctx: Context2D, rect: PixelRect, box: RedactionBox, W: number, H: number) {
  const { working, workingCtx, pixels } = copyRectangle(ctx, rect, false);
  workingCtx.putImageData(pixels, 0, 0);
  let current: Raster = working;
  for (const size of blurSchedule(rect.w, rect.h, W, H, box.blurRadius).slice(1)) {
    current = resampleCanvas(current, size.width, size.height);
  }
  replaceBox(ctx, rect, current);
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
      fillBox(ctx, rect, DEFAULT_CUSTOM_COLOR);
      if (box.customColor) fillBox(ctx, rect, box.customColor);
      return;
    case "blackout":
      return fillBox(ctx, rect, BLACKOUT_FILL);
    default: {
      // Every style has its case above: a style added without one fails to compile here. A box
      // from outside the types is still covered, never left readable.
      const unpainted: never = box.style;
      void unpainted;
      return fillBox(ctx, rect, BLACKOUT_FILL);
    }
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
