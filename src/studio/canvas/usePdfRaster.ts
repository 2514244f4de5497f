import { useEffect, useState, type RefObject } from "react";
import type { PdfPage, UndrawnPart } from "../../intake/types";
import { releaseCanvas } from "../../foundation/canvas";

/** How long a PDF page may take to draw before the canvas says it is still drawing. */
export const SLOW_PAGE_MS = 2000;

export interface PdfRaster {
  /** The page number whose drawing has taken longer than `SLOW_PAGE_MS` so far, or null. */
  slowPage: number | null;
  /** What the drawing of the PDF page on display left out; empty while it draws, and for photos. */
  undrawn: readonly UndrawnPart[];
  /** The PDF page whose drawing the canvas holds; null while it draws, and for photos. */
  drawnPage: PdfPage | null;
}

const NOTHING_UNDRAWN: readonly UndrawnPart[] = [];

/** Draws the PDF page on display into the page canvas once per page, at twice its size. */
export function usePdfRaster(
  pageCanvas: RefObject<HTMLCanvasElement | null>,
  doc: { type: "pdf" | "image" } | null,
  pdfPage: PdfPage | undefined,
): PdfRaster {
  const [slowPage, setSlowPage] = useState<number | null>(null);
  // Kept with the page it belongs to, so a page just turned to never shows the last one's.
  const [undrawn, setUndrawn] = useState<{ page: PdfPage; parts: readonly UndrawnPart[] } | null>(
    null,
  );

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

  const shown = doc?.type === "pdf" && undrawn && undrawn.page === pdfPage;
  return {
    slowPage,
    undrawn: shown ? undrawn.parts : NOTHING_UNDRAWN,
    drawnPage: shown ? undrawn.page : null,
  };
}
