import { useEffect, useState, type RefObject } from "react";
import type { PdfPage } from "../../intake/types";
import { usePdfRaster, type PdfRaster } from "./usePdfRaster";
import { usePhotoRaster } from "./usePhotoRaster";
import { DEFAULT_PAGE_SIZE, photoPageSize, type PageSize } from "./zoom";

export interface PageRasterSource {
  document: { type: "pdf" | "image" } | null;
  currentPage: number;
  pdfPages: readonly PdfPage[];
  photoImageElement: HTMLImageElement | null;
  zoom: number;
}

export interface PageRaster extends PdfRaster {
  pageSize: PageSize;
}

/**
 * Keeps the page canvas showing the page on display and returns that page's size: a PDF page
 * rendered once per page, a photo redrawn at the device pixels it covers.
 */
export function usePageRaster(
  pageCanvas: RefObject<HTMLCanvasElement | null>,
  { document: doc, currentPage, pdfPages, photoImageElement, zoom }: PageRasterSource,
): PageRaster {
  const [pageSize, setPageSize] = useState<PageSize>(DEFAULT_PAGE_SIZE);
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

  const pdf = usePdfRaster(pageCanvas, doc, pdfPage);
  usePhotoRaster(pageCanvas, doc, photoImageElement, pageSize, zoom);
  return { pageSize, ...pdf };
}
