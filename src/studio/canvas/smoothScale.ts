// Drawing a photo much smaller than it is: a single scaled draw samples only a few source pixels
// per output pixel in some engines (WebKit's default smoothing, Chromium's "low"), which turns
// fine print into jagged noise. Halving in steps averages every pixel on the way down.
import type { PageSize } from "./zoom";
import { releaseCanvas } from "../../foundation/canvas";

/**
 * The sizes a picture passes through on its way from `from` to `to`: halvings (rounded up,
 * never below the target) while either side is more than twice its target, then the target.
 */
export function halvingSizes(from: PageSize, to: PageSize): PageSize[] {
  const sizes: PageSize[] = [];
  let { width, height } = from;
  while (width > 2 * to.width || height > 2 * to.height) {
    width = Math.max(to.width, Math.ceil(width / 2));
    height = Math.max(to.height, Math.ceil(height / 2));
    sizes.push({ width, height });
  }
  sizes.push({ width: to.width, height: to.height });
  return sizes;
}

/**
 * The raster of a photo on display: the page size, shrunk to the device pixels it covers at
 * this zoom so that the engine does not have to scale the canvas down itself; never larger than
 * the page size.
 */
export function photoRasterSize(page: PageSize, zoom: number, pixelRatio: number): PageSize {
  const factor = Math.min(1, zoom * (pixelRatio > 0 ? pixelRatio : 1));
  return {
    width: Math.max(1, Math.round(page.width * factor)),
    height: Math.max(1, Math.round(page.height * factor)),
  };
}

function smooth(context: CanvasRenderingContext2D) {
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
}

/** Draws the whole of `source` into (0, 0, target) of the context, smoothly at any scale. */
export function drawScaledSmoothly(
  context: CanvasRenderingContext2D,
  source: CanvasImageSource,
  sourceSize: PageSize,
  target: PageSize,
): void {
  const steps = halvingSizes(sourceSize, target);
  let current: CanvasImageSource = source;
  let previous: HTMLCanvasElement | null = null;
  for (const size of steps.slice(0, -1)) {
    const step = document.createElement("canvas");
    step.width = size.width;
    step.height = size.height;
    const stepContext = step.getContext("2d");
    if (!stepContext) break;
    smooth(stepContext);
    stepContext.drawImage(current, 0, 0, size.width, size.height);
    if (previous) {
      releaseCanvas(previous);
    }
    previous = step;
    current = step;
  }
  smooth(context);
  context.drawImage(current, 0, 0, target.width, target.height);
  if (previous) {
    releaseCanvas(previous);
  }
}
