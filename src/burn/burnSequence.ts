// One burn: the open document and its active boxes become the sanitized output, its digest,
// the destruction certificate and the result record. The studio's state reaches this module
// through a small port so that the store wires it in and tests can drive it with fakes.
//
// A finished burn is installed in one step, after everything it needs has succeeded, so a
// failure leaves the previous burn in place and nothing half made; a burn whose document,
// boxes or metadata mode changed while it ran is thrown away rather than shown as current.
import type { RedactionBox, RedactionStyle } from "../detection/types";
import { sha256Hex } from "../foundation/sha256";
import { sanitizeExifChunk } from "../intake/jpeg";
import { openPdf as openApplicationPdf } from "../intake/openPdf";
import { injectExifChunk } from "../intake/photo";
import type { OpenPdf, PdfDocument } from "../intake/types";
import type { BurnOptions, SanitizedResult } from "../studio/store/types";
import { buildCertificate, serializeCertificate } from "./certificate";
import { sanitizedFilename } from "./outputName";
import { burnImage as defaultBurnImage, burnPdf as defaultBurnPdf } from "./writers";

// The store holds both records whole; they are declared once, beside the store's other fields.
export type { BurnOptions, SanitizedResult } from "../studio/store/types";
export type { DestructionCertificate } from "./certificate";

/** The fields of the open document that a burn reads. */
export interface BurnDocument {
  type: "pdf" | "image";
  name: string;
  totalPages: number;
  originalSha256: string;
}

/** The studio state a burn reads, taken when it starts and again before it is installed. */
export interface BurnSnapshot {
  doc: BurnDocument | null;
  /** Compared by identity: every edit makes a new list. */
  boxes: readonly RedactionBox[];
  activeStyle: RedactionStyle;
  stripExifGps: boolean;
  engineDocument: PdfDocument | null;
  cleanPhoto: HTMLImageElement | null;
  photoOnDisplay: HTMLImageElement | null;
  keptExifChunk: Uint8Array | null;
  burnedDocument: PdfDocument | null;
  burnedPhotoUrl: string | null;
  sanitizedResult: SanitizedResult | null;
}

/** What the store takes in when a burn finishes; the earlier burned document is already closed. */
export type BurnCommit = {
  result: SanitizedResult;
  blob: Blob;
} & (
  | {
      kind: "pdf";
      /** Replaces `previous` as the burned document and in the open document list; its pages go on display. */
      burnedDocument: PdfDocument;
      previous: PdfDocument | null;
    }
  | {
      kind: "photo";
      /** The new burned photo URL (the earlier one is already revoked) and the photo on display. */
      photoUrl: string;
      photo: HTMLImageElement;
    }
);

export interface BurnStudio {
  read(): BurnSnapshot;
  setProgress(isProcessing: boolean, progressText: string): void;
  /** Sets, at once: the display of the commit, `isBurned` true, `burnedBlob`, `sanitizedResult`, `selectedBoxId` null. */
  commit(commit: BurnCommit): void;
}

/** What a burn calls out to; everything but the studio has the application's own default. */
export interface BurnDependencies {
  studio: BurnStudio;
  openPdf?: OpenPdf;
  /** SHA-256 of the output as 64 lower-case hex digits; `sha256Hex` when omitted. */
  digest?: (data: Blob) => Promise<string>;
  /** The kept metadata segment made safe to write back (upright, no thumbnail), or null when it cannot be. */
  sanitizeExifChunk?: (chunk: Uint8Array) => Uint8Array | null | Promise<Uint8Array | null>;
  injectExifChunk?: (jpeg: Blob, chunk: Uint8Array) => Promise<Blob>;
  burnPdf?: typeof defaultBurnPdf;
  burnImage?: typeof defaultBurnImage;
  decodeImage?: (url: string) => Promise<HTMLImageElement>;
  createObjectUrl?: (data: Blob) => string;
  revokeObjectUrl?: (url: string) => void;
  now?: () => Date;
}

export const PDF_PROGRESS = "Destructively burning PDF vector streams & scrub metadata...";
export const PHOTO_STRIP_PROGRESS = "Overwriting image pixels & scrubbing EXIF GPS...";
export const PHOTO_KEEP_PROGRESS = "Overwriting image pixels & preserving camera metadata...";
export const pageProgress = (page: number, total: number) =>
  `Purging glyph vectors on page ${page} of ${total}...`;

function decodeImageElement(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = url;
  return image.decode().then(() => image);
}

/** PNG unless the camera metadata is kept and a usable segment is at hand. */
export function photoEncoding(stripExifGps: boolean, writableChunk: Uint8Array | null) {
  return !stripExifGps && writableChunk ? "image/jpeg" : "image/png";
}

function isStale(start: BurnSnapshot, now: BurnSnapshot): boolean {
  return (
    now.doc !== start.doc ||
    now.boxes !== start.boxes ||
    now.stripExifGps !== start.stripExifGps ||
    now.engineDocument !== start.engineDocument ||
    now.cleanPhoto !== start.cleanPhoto
  );
}

/** Makes the store's `burnRedactions`. A call while a burn runs gets that burn's outcome. */
export function createBurnRedactions(deps: BurnDependencies) {
  const burnPdf = deps.burnPdf ?? defaultBurnPdf;
  const burnImage = deps.burnImage ?? defaultBurnImage;
  const decodeImage = deps.decodeImage ?? decodeImageElement;
  const createUrl = deps.createObjectUrl ?? ((data: Blob) => URL.createObjectURL(data));
  const revokeUrl = deps.revokeObjectUrl ?? ((url: string) => URL.revokeObjectURL(url));
  const now = deps.now ?? (() => new Date());
  const digest = deps.digest ?? sha256Hex;
  const openPdf = deps.openPdf ?? openApplicationPdf;
  const sanitizeChunk = deps.sanitizeExifChunk ?? sanitizeExifChunk;
  const injectChunk = deps.injectExifChunk ?? injectExifChunk;
  const { studio } = deps;
  let running: Promise<SanitizedResult | null> | null = null;

  async function run(options: BurnOptions): Promise<SanitizedResult | null> {
    const start = studio.read();
    const doc = start.doc;
    if (!doc) return null;
    const startedAt = now().getTime();
    studio.setProgress(true, "");
    // What this burn made and has not handed over yet; released if it does not finish.
    let burnedDocument: PdfDocument | null = null;
    const urls: string[] = [];
    // The output's digest runs beside whatever the burn still does with the output.
    let digesting: Promise<string> | null = null;
    const startDigest = (data: Blob) => {
      digesting = digest(data);
      digesting.catch(() => {}); // seen below, when it is awaited
    };
    try {
      const applied = start.boxes.filter((box) => box.active);
      let output: Blob;
      let mediaType: string | undefined;
      let metadataWritten = false;
      let display: { kind: "pdf" } | { kind: "photo"; photo: HTMLImageElement; photoUrl: string };

      if (doc.type === "pdf" && start.engineDocument) {
        studio.setProgress(true, PDF_PROGRESS);
        output = await burnPdf(start.engineDocument, applied, (page, total) =>
          studio.setProgress(true, pageProgress(page, total)),
        );
        const file = new File([output], sanitizedFilename(doc.name), { type: "application/pdf" });
        startDigest(output);
        burnedDocument = await openPdf(file, start.activeStyle);
        display = { kind: "pdf" };
      } else if (doc.type === "image" && start.photoOnDisplay) {
        studio.setProgress(true, start.stripExifGps ? PHOTO_STRIP_PROGRESS : PHOTO_KEEP_PROGRESS);
        let chunk: Uint8Array | null = null;
        if (!start.stripExifGps && start.keptExifChunk) {
          chunk = await sanitizeChunk(start.keptExifChunk);
          if (!chunk) console.warn("Kept camera metadata could not be made safe; writing none");
        }
        mediaType = photoEncoding(start.stripExifGps, chunk);
        const source = start.cleanPhoto ?? start.photoOnDisplay;
        output = await burnImage(source, applied, mediaType);
        if (chunk) {
          const encoded = output;
          output = await injectChunk(encoded, chunk);
          metadataWritten = output.size > encoded.size;
        }
        startDigest(output);
        const photoUrl = createUrl(output);
        urls.push(photoUrl);
        display = { kind: "photo", photo: await decodeImage(photoUrl), photoUrl };
      } else {
        throw new Error("Unsupported document state");
      }

      const redactedSha256 = await (digesting ?? digest(output));
      const downloadUrl = createUrl(output);
      urls.push(downloadUrl);
      const durationMs = now().getTime() - startedAt;
      const certificate = buildCertificate({
        document: doc,
        appliedBoxes: applied,
        sanitizedSha256: redactedSha256,
        stripExifGps: start.stripExifGps,
        metadataScrubbed: !metadataWritten,
        firmName: options.firmName,
        issuedAt: now(),
      });
      const result: SanitizedResult = {
        blob: output,
        downloadUrl,
        filename: sanitizedFilename(doc.name, mediaType),
        redactedSha256,
        originalSha256: doc.originalSha256,
        totalBoxesApplied: applied.length,
        durationMs,
        certificateJson: serializeCertificate(certificate),
        timestamp: now().toLocaleTimeString(),
      };

      const current = studio.read();
      if (isStale(start, current)) {
        console.warn("Burn discarded: the document changed while it was burning");
        return null;
      }
      if (current.sanitizedResult) revokeUrl(current.sanitizedResult.downloadUrl);
      if (display.kind === "pdf") {
        const made = burnedDocument!;
        current.burnedDocument?.close();
        studio.commit({
          kind: "pdf",
          burnedDocument: made,
          previous: current.burnedDocument,
          result,
          blob: output,
        });
      } else {
        if (current.burnedPhotoUrl) revokeUrl(current.burnedPhotoUrl);
        studio.commit({
          kind: "photo",
          photo: display.photo,
          photoUrl: display.photoUrl,
          result,
          blob: output,
        });
      }
      burnedDocument = null;
      urls.length = 0;
      return result;
    } catch (error) {
      console.error("Burn execution error:", error);
      return null;
    } finally {
      burnedDocument?.close();
      for (const url of urls) revokeUrl(url);
      studio.setProgress(false, "");
    }
  }

  return function burnRedactions(options: BurnOptions = {}): Promise<SanitizedResult | null> {
    if (running) return running;
    running = run(options).finally(() => {
      running = null;
    });
    return running;
  };
}
