import { useEffect, useRef, type RefObject } from "react";
import { releaseCanvas } from "../../foundation/canvas";
import { drawScaledSmoothly, photoRasterSize } from "./smoothScale";
import type { PageSize } from "./zoom";

/**
 * Keeps the page canvas showing the photo on display at the device pixels it covers (at most its
 * page size), smoothed in steps: engines differ in how well they shrink a canvas or an image
 * themselves, and WebKit's shows a shrunken photo's fine print jagged. A zoom change redraws it.
 */
export function usePhotoRaster(
  pageCanvas: RefObject<HTMLCanvasElement | null>,
  doc: { type: "pdf" | "image" } | null,
  photoImageElement: HTMLImageElement | null,
  pageSize: PageSize,
  zoom: number,
): void {
  // The photo shrunk once to its page size, so that a zoom step shrinks at most 1400 pixels.
  const pageCopy = useRef<{ image: HTMLImageElement; size: PageSize; canvas: HTMLCanvasElement }>(
    null,
  );
  useEffect(
    () => () => {
      const cached = pageCopy.current;
      pageCopy.current = null;
      if (cached) {
        releaseCanvas(cached.canvas);
      }
    },
    [],
  );
  function photoAtPageSize(image: HTMLImageElement, size: PageSize): CanvasImageSource {
    const cached = pageCopy.current;
    if (cached?.image === image && cached.size === size) return cached.canvas;
    if (cached) {
      releaseCanvas(cached.canvas);
    }
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (!context) return image;
    const natural = {
      width: image.naturalWidth || image.width || size.width,
      height: image.naturalHeight || image.height || size.height,
    };
    drawScaledSmoothly(context, image, natural, size);
    pageCopy.current = { image, size, canvas };
    return canvas;
  }
  const { width: rasterWidth, height: rasterHeight } = photoRasterSize(
    pageSize,
    zoom,
    window.devicePixelRatio,
  );
  useEffect(() => {
    const canvas = pageCanvas.current;
    if (!doc || doc.type !== "image" || !photoImageElement || !canvas) return;
    const raster = { width: rasterWidth, height: rasterHeight };
    if (canvas.width !== raster.width) canvas.width = raster.width;
    if (canvas.height !== raster.height) canvas.height = raster.height;
    const context = canvas.getContext("2d");
    if (!context) return;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, canvas.width, canvas.height);
    drawScaledSmoothly(context, photoAtPageSize(photoImageElement, pageSize), pageSize, raster);
  }, [doc, photoImageElement, pageSize, rasterWidth, rasterHeight, pageCanvas]);
}
