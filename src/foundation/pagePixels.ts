// Page pixels for the measures that read a page's ink, whichever stage holds the page: the
// studio's canvas on display, the burn's page as drawn, a raster a test makes.

/** A rectangle of raster pixels: columns `x` to `x + w`, rows `y` to `y + h`, ends excluded. */
export interface PixelArea {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** Pixels of a raster that hold at least a requested area: grey (1 channel) or RGBA (4). */
export interface PixelWindow extends PixelArea {
  data: ArrayLike<number>;
  channels: 1 | 4;
}

/** A page raster, read an area at a time so that only a box's neighbourhood is ever touched. */
export interface PagePixels {
  width: number;
  height: number;
  read(area: PixelArea): PixelWindow;
}

/** A whole raster held in memory as a page to read from. */
export function wholeRaster(
  width: number,
  height: number,
  data: ArrayLike<number>,
  channels: 1 | 4,
): PagePixels {
  const window: PixelWindow = { x: 0, y: 0, w: width, h: height, data, channels };
  return { width, height, read: () => window };
}

type Canvas = HTMLCanvasElement | OffscreenCanvas;
type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

/**
 * A canvas as page pixels: each read is one small copy of the pixels asked for, and a page whose
 * boxes need none reads nothing.
 */
export function canvasRaster(canvas: Canvas): PagePixels {
  let context: Context2D | null = null;
  return {
    width: canvas.width,
    height: canvas.height,
    read: (area: PixelArea) => {
      context ??= canvas.getContext("2d") as Context2D | null;
      if (!context) throw new Error("Could not get 2D canvas context");
      return {
        ...area,
        data: context.getImageData(area.x, area.y, area.w, area.h).data,
        channels: 4,
      };
    },
  };
}
