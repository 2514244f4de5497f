// A canvas as page pixels to read ink from: each read is one small copy of the pixels asked for,
// and a page whose boxes need none reads nothing.
import type { PagePixels, PixelArea } from "../detection/inkReach";

type Canvas = HTMLCanvasElement | OffscreenCanvas;
type Context2D = CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D;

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
