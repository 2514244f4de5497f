// One burn: the open document and its active boxes become the sanitized output, its digest,
// the destruction certificate and the result record. The studio's state reaches this module
// through a small port so that the store wires it in and tests can drive it with fakes.
//
// A finished burn is installed in one step, after everything it needs has succeeded, so a
// failure leaves the previous burn in place and nothing half made; a burn whose document,
// boxes or metadata mode changed while it ran is thrown away rather than shown as current.
import type { RedactionBox, RedactionStyle } from "../model/records";
import { CancelledError, untilCancelled } from "../foundation/abort";
import { sha256Hex } from "../foundation/sha256";
import { sanitizeExifChunk } from "../intake/exif";
import { openScannedPdf } from "../detection/loadServices";
import { injectExifChunk } from "../intake/photo";
import type { OpenPdf, PdfDocument, UndrawnPage } from "../intake/types";
import type { BurnOptions, BurnOutcome, SanitizedResult } from "../studio/store/types";
import { buildCertificate, serializeCertificate } from "./certificate";
import { sanitizedFilename } from "./outputName";
import { burnPdf as defaultBurnPdf } from "./pdfWriter";
import { burnImage as defaultBurnImage } from "./photoWriter";

// The store holds both records whole; they are declared once, beside the store's other fields.
export type { BurnOptions, BurnOutcome, SanitizedResult } from "../studio/store/types";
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

const PDF_PROGRESS = "Destructively burning PDF vector streams & scrub metadata...";
const PHOTO_STRIP_PROGRESS = "Overwriting image pixels & scrubbing EXIF GPS...";
const PHOTO_KEEP_PROGRESS = "Overwriting image pixels & preserving camera metadata...";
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

/** Why a finished burn may not be installed: its source went away, or what it burned changed. */
function staleness(start: BurnSnapshot, now: BurnSnapshot): "cancelled" | "stale" | null {
  if (
    now.doc !== start.doc ||
    now.engineDocument !== start.engineDocument ||
    now.cleanPhoto !== start.cleanPhoto
  ) {
    return "cancelled";
  }
  if (now.boxes !== start.boxes || now.stripExifGps !== start.stripExifGps) return "stale";
  return null;
}

export interface BurnSession {
  /** Runs a burn; a call while one runs gets that burn's outcome. Never rejects. */
  burn(options?: BurnOptions): Promise<BurnOutcome>;
  /**
   * Calls off the running burn, if any: the busy state ends now, the burn's output is dropped and
   * the studio stays as it was. The next `burn` starts afresh. True when a burn was running.
   */
  cancel(): boolean;
}

export function createBurnSession(deps: BurnDependencies): BurnSession {
  const burnPdf = deps.burnPdf ?? defaultBurnPdf;
  const burnImage = deps.burnImage ?? defaultBurnImage;
  const decodeImage = deps.decodeImage ?? decodeImageElement;
  const createUrl = deps.createObjectUrl ?? ((data: Blob) => URL.createObjectURL(data));
  const revokeUrl = deps.revokeObjectUrl ?? ((url: string) => URL.revokeObjectURL(url));
  const now = deps.now ?? (() => new Date());
  const digest = deps.digest ?? sha256Hex;
  const openPdf = deps.openPdf ?? openScannedPdf;
  const sanitizeChunk = deps.sanitizeExifChunk ?? sanitizeExifChunk;
  const injectChunk = deps.injectExifChunk ?? injectExifChunk;
  const { studio } = deps;
  let running: { promise: Promise<BurnOutcome>; controller: AbortController } | null = null;

  async function run(options: BurnOptions, signal: AbortSignal): Promise<BurnOutcome> {
    const start = studio.read();
    const doc = start.doc;
    if (!doc) return { status: "no-document" };
    const startedAt = now().getTime();
    // A cancelled burn writes nothing more; the progress callback throwing is what stops the
    // writer at the next page.
    const progress = (text: string) => {
      if (signal.aborted) throw new CancelledError();
      studio.setProgress(true, text);
    };
    const wait = <T>(work: Promise<T>) => untilCancelled(work, signal);
    progress("");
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
      const undrawnPages: UndrawnPage[] = [];

      if (doc.type === "pdf" && start.engineDocument) {
        progress(PDF_PROGRESS);
        output = await wait(
          burnPdf(
            start.engineDocument,
            applied,
            (page, total) => progress(pageProgress(page, total)),
            { signal, onUndrawn: (page, parts) => undrawnPages.push({ page, parts }) },
          ),
        );
        const file = new File([output], sanitizedFilename(doc.name), { type: "application/pdf" });
        startDigest(output);
        const opening = openPdf(file, start.activeStyle, { signal });
        opening.then(
          (made) => signal.aborted && made.close(),
          () => {},
        );
        burnedDocument = await wait(opening);
        display = { kind: "pdf" };
      } else if (doc.type === "image" && start.photoOnDisplay) {
        progress(start.stripExifGps ? PHOTO_STRIP_PROGRESS : PHOTO_KEEP_PROGRESS);
        let chunk: Uint8Array | null = null;
        if (!start.stripExifGps && start.keptExifChunk) {
          chunk = await wait(Promise.resolve(sanitizeChunk(start.keptExifChunk)));
          if (!chunk) console.warn("Kept camera metadata could not be made safe; writing none");
        }
        mediaType = photoEncoding(start.stripExifGps, chunk);
        const source = start.cleanPhoto ?? start.photoOnDisplay;
        output = await wait(burnImage(source, applied, mediaType));
        if (chunk) {
          const encoded = output;
          output = await wait(injectChunk(encoded, chunk));
          metadataWritten = output.size > encoded.size;
        }
        startDigest(output);
        const photoUrl = createUrl(output);
        urls.push(photoUrl);
        display = { kind: "photo", photo: await wait(decodeImage(photoUrl)), photoUrl };
      } else {
        throw new Error("Unsupported document state");
      }

      const redactedSha256 = await wait(digesting ?? digest(output));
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
        undrawnPages: undrawnPages.sort((a, b) => a.page - b.page),
      };

      if (signal.aborted) return { status: "cancelled" };
      const current = studio.read();
      const dropped = staleness(start, current);
      if (dropped) {
        console.warn("Burn discarded: the document changed while it was burning");
        return { status: dropped };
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
      return { status: "burned", result };
    } catch (error) {
      // Work still in flight when a cancel (or a New File) pulled its source away fails on its
      // own; that is not a failure of the burn the user is waiting for.
      if (signal.aborted) return { status: "cancelled" };
      console.error("Burn execution error:", error);
      return { status: "failed" };
    } finally {
      burnedDocument?.close();
      for (const url of urls) revokeUrl(url);
      if (!signal.aborted) studio.setProgress(false, "");
    }
  }

  return {
    burn(options: BurnOptions = {}): Promise<BurnOutcome> {
      if (running) return running.promise;
      const controller = new AbortController();
      const entry = { controller, promise: run(options, controller.signal) };
      running = entry;
      void entry.promise.finally(() => {
        if (running === entry) running = null;
      });
      return entry.promise;
    },
    cancel(): boolean {
      if (!running) return false;
      running.controller.abort();
      running = null;
      studio.setProgress(false, "");
      return true;
    },
  };
}
