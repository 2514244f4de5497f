// A canvas as a page raster to read ink from: each read is one small copy of the pixels asked for.
import type { PagePixels, PixelArea } from "./inkReach";

type Canvas = HTMLCanvasElement | OffscreenCanvas;
type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

export function canvasRaster(canvas: Canvas): PagePixels {
  const context = canvas.getContext("2d") as Context2D | null;
  if (!context) throw new Error("Could not get 2D canvas context");
  return {
    width: canvas.width,
    height: canvas.height,
    read: (area: PixelArea) => ({
      ...area,
      data: context.getImageData(area.x, area.y, area.w, area.h).data,
      channels: 4,
    }),
  };
}
