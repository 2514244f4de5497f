// The application's wiring, in one place at the top of the road: the real load, burn and search
// modules are put together here and handed to the studio store, so that the store and every
// stage below it take what they use as arguments and import nothing that comes after them.
import { createPageEncoderPool } from "../burn/pageEncoderPool";
import { burnPdf } from "../burn/pdfWriter";
import { burnImage } from "../burn/photoWriter";
import type { BurnServices } from "../burn/burnSequence";
import { createStoreBurnRunner } from "./storeBurn";
import { detectFaces } from "../detection/faces";
import { findTextOnPages, makeSearchBoxes } from "../detection/find";
import { boxesReachingInk } from "../detection/inkReach";
import { detectOnPage } from "../detection/scan";
import { sha256Hex } from "../foundation/sha256";
import { sanitizeExifChunk } from "../intake/photo/exif";
import type { LoadServices } from "../intake/loadSequence";
import { openPdf } from "../intake/openPdf";
import { pdfjsEngine } from "../intake/pdfjs";
import {
  decodeImageBlob,
  extractExifChunk,
  injectExifChunk,
  scrubPhotoMetadata,
} from "../intake/photo/photo";
import type { OpenPdf } from "../intake/types";
import type { StudioServices } from "../studio/store";

export { buildBurnOptions } from "../burn/firmName";

/** Opens a PDF with every page's text scanned in the given style as it is read. */
export const openScannedPdf: OpenPdf = (file, style, options) =>
  openPdf(file, (items, pageNumber) => detectOnPage(items, pageNumber, style), options);

/** The intake engines with the page scan handed in, and the face finder for photos. */
export const loadServices: LoadServices = {
  sha256Hex,
  openPdf: openScannedPdf,
  extractExifChunk,
  scrubPhotoMetadata,
  decodeImageBlob,
  detectFaces: (image, style) => detectFaces(image, style),
  alert: (message) => window.alert(message),
  releasePdfEngine: pdfjsEngine.release,
};

function decodeImageElement(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = url;
  return image.decode().then(() => image);
}

/** The burn's encoding workers: started ahead by the studio, leased by every burn. */
const pageEncoders = createPageEncoderPool();

/** The writers, the digest and the metadata write-back; the burned PDF opens as a chosen one does. */
export const burnServices: BurnServices = {
  openPdf: openScannedPdf,
  digest: sha256Hex,
  sanitizeExifChunk,
  injectExifChunk,
  burnPdf,
  reachInk: boxesReachingInk,
  pageEncoders,
  burnImage,
  decodeImage: decodeImageElement,
  createObjectUrl: (data) => URL.createObjectURL(data),
  revokeObjectUrl: (url) => URL.revokeObjectURL(url),
  now: () => new Date(),
};

export const studioServices: StudioServices = {
  load: loadServices,
  burn: createStoreBurnRunner(burnServices),
  findTextOnPages,
  makeSearchBoxes,
};

/**
 * Starts the PDF engine (library and worker) once the page has nothing else to do, so that the
 * first open pays none of its start-up. Returns the cancel for a screen that goes away first.
 */
export function preloadPdfEngineWhenIdle(): () => void {
  // The warm-up's pages are scanned as an open's are; their boxes are dropped, so any style does.
  return whenIdle(
    () => void pdfjsEngine.preload((items, page) => detectOnPage(items, page, "blackout")),
  );
}

/**
 * Starts the burn's encoding workers once the studio has nothing else to do with a PDF open, so
 * that the burn pays none of their start-up. The returned function ends them, for a document
 * that is closed.
 */
export function warmPdfBurnWhenIdle(): () => void {
  const cancel = whenIdle(() => void pageEncoders.warm());
  return () => {
    cancel();
    pageEncoders.endWarm();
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
