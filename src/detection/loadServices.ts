// The real modules behind a load, as the application uses them: the intake engines with this
// stage's page scan handed in, and its face finder for photos.
import { sha256Hex } from "../foundation/sha256";
import type { LoadServices } from "../intake/loadSequence";
import { openPdf } from "../intake/openPdf";
import { endIdlePdfjsWorker } from "../intake/pdfjs";
import { decodeImageBlob, extractExifChunk, scrubPhotoMetadata } from "../intake/photo/photo";
import type { OpenPdf } from "../intake/types";
import { detectFaces } from "./faces";
import { detectOnPage } from "./scan";

/** Opens a PDF with every page's text scanned in the given style as it is read. */
export const openScannedPdf: OpenPdf = (file, style, options) =>
  openPdf(file, (items, pageNumber) => detectOnPage(items, pageNumber, style), options);

export const defaultLoadServices: LoadServices = {
  sha256Hex,
  openPdf: openScannedPdf,
  extractExifChunk,
  scrubPhotoMetadata,
  decodeImageBlob,
  detectFaces: (image, style) => detectFaces(image, style),
  alert: (message) => window.alert(message),
  releasePdfEngine: endIdlePdfjsWorker,
};
