// The application's wiring: the studio store gets the real load, burn and search modules here,
// so that the store itself imports nothing that comes after it.
import { endWarmPageEncoders, warmPageEncoders } from "../burn/pageEncoder";
import { createStoreBurnRunner } from "../burn/storeBurn";
import { findTextOnPages, makeSearchBoxes } from "../detection/find";
import { defaultLoadServices } from "../detection/loadServices";
import { detectOnPage } from "../detection/scan";
import { preloadPdfjs } from "../intake/pdfjs";
import type { StudioServices } from "../studio/store";

export { buildBurnOptions } from "../burn/firmName";

export const studioServices: StudioServices = {
  load: defaultLoadServices,
  burn: createStoreBurnRunner(),
  findTextOnPages,
  makeSearchBoxes,
};

/**
 * Starts the PDF engine (library and worker) once the page has nothing else to do, so that the
 * first open pays none of its start-up. Returns the cancel for a screen that goes away first.
 */
export function preloadPdfEngineWhenIdle(): () => void {
  // The warm-up's pages are scanned as an open's are; their boxes are dropped, so any style does.
  return whenIdle(() => void preloadPdfjs((items, page) => detectOnPage(items, page, "blackout")));
}

/**
 * Starts the burn's encoding workers once the studio has nothing else to do with a PDF open, so
 * that the burn pays none of their start-up. The returned function ends them, for a document
 * that is closed.
 */
export function warmPdfBurnWhenIdle(): () => void {
  const cancel = whenIdle(() => void warmPageEncoders());
  return () => {
    cancel();
    endWarmPageEncoders();
  };
}

/**
 * Readies the open PDF's next burn (the copy it draws from) once the studio has nothing else to
 * do, so that Burn starts on its first page at once. The document closes the copy with itself.
 */
export function prepareBurnWhenIdle(prepare: () => void): () => void {
  return whenIdle(prepare);
}

function whenIdle(start: () => void): () => void {
  if (typeof window.requestIdleCallback === "function") {
    const handle = window.requestIdleCallback(start, { timeout: 1000 });
    return () => window.cancelIdleCallback(handle);
  }
  const timer = window.setTimeout(start, 200);
  return () => window.clearTimeout(timer);
}
