import { useEffect, useRef, useState, type RefObject } from "react";
import type { PdfPage, UndrawnPart } from "../../intake/types";
import { releaseCanvas } from "../../foundation/canvas";
import { drawScaledSmoothly, photoRasterSize } from "./smoothScale";
import { DEFAULT_PAGE_SIZE, photoPageSize, type PageSize } from "./zoom";

export interface PageRasterSource {
  document: { type: "pdf" | "image" } | null;
  currentPage: number;
  pdfPages: readonly PdfPage[];
  photoImageElement: HTMLImageElement | null;
  zoom: number;
}

/** How long a PDF page may take to draw before the canvas says it is still drawing. */
export const SLOW_PAGE_MS = 2000;

export interface PageRaster {
  pageSize: PageSize;
  /** The page number whose drawing has taken longer than `SLOW_PAGE_MS` so far, or null. */
  slowPage: number | null;
  /** What the drawing of the PDF page on display left out; empty while it draws, and for photos. */
  undrawn: readonly UndrawnPart[];
  /** The PDF page whose drawing the canvas holds; null while it draws, and for photos. */
  drawnPage: PdfPage | null;
}

const NOTHING_UNDRAWN: readonly UndrawnPart[] = [];

/**
 * Keeps the page canvas showing the page on display and returns that page's size: a PDF page
 * rendered once per page, a photo redrawn at the device pixels it covers.
 */
export function usePageRaster(
  pageCanvas: RefObject<HTMLCanvasElement | null>,
  { document: doc, currentPage, pdfPages, photoImageElement, zoom }: PageRasterSource,
): PageRaster {
  const [pageSize, setPageSize] = useState<PageSize>(DEFAULT_PAGE_SIZE);
  const [slowPage, setSlowPage] = useState<number | null>(null);
  // Kept with the page it belongs to, so a page just turned to never shows the last one's.
  const [undrawn, setUndrawn] = useState<{ page: PdfPage; parts: readonly UndrawnPart[] } | null>(
    null,
  );
  const pdfPage =
    doc?.type === "pdf" ? pdfPages.find((page) => page.pageNumber === currentPage) : undefined;

  useEffect(() => {
    if (!doc) return;
    if (doc.type === "pdf") {
      if (pdfPage) setPageSize({ width: pdfPage.width, height: pdfPage.height });
    } else if (photoImageElement) {
      const size = photoPageSize(photoImageElement);
      setPageSize((old) => (old.width === size.width && old.height === size.height ? old : size));
    }
  }, [doc, pdfPage, photoImageElement]);

  useEffect(() => {
    if (!doc || doc.type !== "pdf" || !pdfPage) return;
    let cancelled = false;
    const slow = window.setTimeout(() => setSlowPage(pdfPage.pageNumber), SLOW_PAGE_MS);
    const settled = () => {
      window.clearTimeout(slow);
      setSlowPage(null);
    };
    pdfPage.renderPage(2).then(
      (raster) => {
        if (!cancelled) settled();
        const canvas = pageCanvas.current;
        if (cancelled || !canvas) {
          // A page that is no longer on display: drop its raster's memory now, not at some GC.
          releaseCanvas(raster);
          return;
        }
        setUndrawn({ page: pdfPage, parts: raster.undrawn ?? NOTHING_UNDRAWN });
        canvas.width = raster.width;
        canvas.height = raster.height;
        const context = canvas.getContext("2d");
        if (context) {
          context.setTransform(1, 0, 0, 1, 0, 0);
          context.drawImage(raster, 0, 0);
        }
        releaseCanvas(raster);
      },
      (error: unknown) => {
        if (cancelled) return;
        settled();
        console.error("PDF page render failed:", error);
      },
    );
    return () => {
      cancelled = true;
      settled();
    };
  }, [doc, pdfPage, pageCanvas]);

  // A photo is drawn at the device pixels it covers (at most its page size), smoothed in steps:
  // engines differ in how well they shrink a canvas or an image themselves, and WebKit's shows
  // a shrunken photo's fine print jagged. A zoom change redraws it; PDF pages are not redrawn.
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

  const shown = doc?.type === "pdf" && undrawn && undrawn.page === pdfPage;
  return {
    pageSize,
    slowPage,
    undrawn: shown ? undrawn.parts : NOTHING_UNDRAWN,
    drawnPage: shown ? undrawn.page : null,
  };
}
