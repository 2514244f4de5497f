import { useEffect, useRef, type RefObject } from "react";
import type { BoxRect, RedactionBox } from "../../model/records";
import { canvasRaster } from "../../foundation/pagePixels";
import { invisibleWordsOf, reachInk, reachesInk } from "../../detection/inkReach";
import type { PdfPage } from "../../intake/types";
import type { GrownBox } from "../store/inkOperations";

/**
 * Grows the boxes of the page on display over ink their edges cut, read from the page canvas
 * (which holds the page as drawn: the boxes are laid over it, not painted in), and hands the
 * grown ones to `onReachInk`. Each box rectangle is measured once: a grown one is not measured
 * again, or a box over a filled band would creep along it every time the list changes. A box
 * that is added, moved or brought back by an undo is a new rectangle and is measured anew.
 */
export function useInkReach(
  pageCanvas: RefObject<HTMLCanvasElement | null>,
  drawnPage: PdfPage | null,
  boxes: readonly RedactionBox[],
  onReachInk: ((page: PdfPage, grown: readonly GrownBox[]) => void) | undefined,
): void {
  const measured = useRef(new WeakSet<BoxRect>());
  useEffect(() => {
    const canvas = pageCanvas.current;
    if (!onReachInk || !drawnPage || !canvas || canvas.width === 0) return;
    const waiting = boxes.filter(
      (box) =>
        box.page === drawnPage.pageNumber && reachesInk(box) && !measured.current.has(box.bbox),
    );
    if (waiting.length === 0) return;
    const grown: GrownBox[] = [];
    try {
      const raster = canvasRaster(canvas);
      const layer = invisibleWordsOf(drawnPage.textItems);
      for (const box of waiting) {
        measured.current.add(box.bbox);
        const to = reachInk(box.bbox, raster, layer);
        if (to === box.bbox) continue;
        measured.current.add(to);
        grown.push({ id: box.id, from: box.bbox, to });
      }
    } catch (error) {
      // The studio only shows the grown boxes early: the burn grows them from its own drawing.
      console.warn("Could not read the page's pixels to fit its boxes:", error);
    }
    if (grown.length > 0) onReachInk(drawnPage, grown);
  }, [pageCanvas, drawnPage, boxes, onReachInk]);
}
