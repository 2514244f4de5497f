import { detectFaces } from "../detection/faces";
import { sha256Hex } from "../foundation/sha256";
import type { LoadServices } from "./loadSequence";
import { openPdf } from "./openPdf";
import { endIdlePdfjsWorker } from "./pdfjsWorker";
import { decodeImageBlob, extractExifChunk, scrubPhotoMetadata } from "./photo";

/** The real modules behind a load, as the application uses them. */
export const defaultLoadServices: LoadServices = {
  sha256Hex,
  openPdf,
  extractExifChunk,
  scrubPhotoMetadata,
  decodeImageBlob,
  detectFaces: (image, style) => detectFaces(image, style),
  alert: (message) => window.alert(message),
  releasePdfEngine: endIdlePdfjsWorker,
};
