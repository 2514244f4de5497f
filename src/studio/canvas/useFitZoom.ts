import { useEffect, type RefObject } from "react";
import { fitZoom } from "./zoom";

/**
 * Fits the zoom to the free space when a document opens or the page size changes; a zoom the user
 * set survives everything else.
 */
export function useFitZoom(
  viewport: RefObject<HTMLDivElement | null>,
  digest: string | undefined,
  pageSize: { width: number; height: number },
  latest: RefObject<{ onZoomChange: (zoom: number) => void }>,
) {
  useEffect(() => {
    const view = viewport.current;
    if (digest === undefined || !view) return;
    const z = fitZoom({
      viewportWidth: view.clientWidth,
      viewportHeight: view.clientHeight,
      pageWidth: pageSize.width,
      pageHeight: pageSize.height,
      windowWidth: window.innerWidth,
    });
    if (z !== null) latest.current.onZoomChange(z);
  }, [viewport, digest, pageSize.width, pageSize.height, latest]);
}
