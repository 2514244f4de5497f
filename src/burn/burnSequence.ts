// One burn: the open document and its active boxes become the sanitized output, its digest,
// the destruction certificate and the result record. The studio's state reaches this module
// through a small port so that the store wires it in and tests can drive it with fakes.
//
// A finished burn is installed in one step, after everything it needs has succeeded, so a
// failure leaves the previous burn in place and nothing half made; a burn whose document,
// boxes or metadata mode changed while it ran is thrown away rather than shown as current.
//
// What a burn is given and gives back (its options, outcome and result record) is declared in
// model/burnRecords.ts, where the store reads it too; every user imports it from there.
import type { RedactionBox, RedactionStyle } from "../model/records";
import { CancelledError, untilCancelled } from "../foundation/abort";
import type { OpenPdf, PdfDocument, UndrawnPage } from "../intake/types";
import type { BurnOptions, BurnOutcome, SanitizedResult } from "../model/burnRecords";
import { buildCertificate, serializeCertificate } from "./certificate";
import { sanitizedFilename } from "./outputName";
import type { PageEncoderPool } from "./pageEncoderPool";
import type { burnPdf, InkReach } from "./pdfWriter";
import type { burnImage } from "./photoWriter";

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

/**
 * The modules and platform calls a burn uses, every one given: the application's are put
 * together in `screens/services.ts`, a test hands in its fakes.
 */
export interface BurnServices {
  /** Opens the burned PDF for display, its pages scanned in the given style as they are read. */
  openPdf: OpenPdf;
  /** SHA-256 of the output as 64 lower-case hex digits. */
  digest: (data: Blob) => Promise<string>;
  /** The kept metadata segment made safe to write back (upright, no thumbnail), or null when it cannot be. */
  sanitizeExifChunk: (chunk: Uint8Array) => Uint8Array | null | Promise<Uint8Array | null>;
  injectExifChunk: (jpeg: Blob, chunk: Uint8Array) => Promise<Blob>;
  burnPdf: typeof burnPdf;
  /** Handed to `burnPdf`: the boxes of each page grown over the ink they cut before it is painted. */
  reachInk: InkReach;
  /** Handed to `burnPdf`: the encoding workers, shared with the studio's warm-up. */
  pageEncoders: PageEncoderPool;
  burnImage: typeof burnImage;
  decodeImage: (url: string) => Promise<HTMLImageElement>;
  createObjectUrl: (data: Blob) => string;
  revokeObjectUrl: (url: string) => void;
  now: () => Date;
}

/** What a burn calls out to: the studio it reads and installs into, and the services it uses. */
export interface BurnDependencies extends BurnServices {
  studio: BurnStudio;
}

const PDF_PROGRESS = "Destructively burning PDF vector streams & scrub metadata...";
const PHOTO_STRIP_PROGRESS = "Overwriting image pixels & scrubbing EXIF GPS...";
const PHOTO_KEEP_PROGRESS = "Overwriting image pixels & preserving camera metadata...";
export const pageProgress = (page: number, total: number) =>
  `Purging glyph vectors on page ${page} of ${total}...`;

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

type Display =
  | { kind: "pdf"; burnedDocument: PdfDocument }
  | { kind: "photo"; photo: HTMLImageElement; photoUrl: string };

/** The written output, with its digest already running and what the studio will show of it. */
interface BurnedOutput {
  output: Blob;
  mediaType?: string;
  metadataWritten: boolean;
  digesting: Promise<string>;
  display: Display;
}

/** One running burn: what it started from and how it reports, waits and holds what it made. */
interface BurnRun {
  services: BurnServices;
  start: BurnSnapshot;
  doc: BurnDocument;
  applied: RedactionBox[];
  signal: AbortSignal;
  progress(text: string): void;
  wait<T>(work: Promise<T>): Promise<T>;
  /** What this burn made and has not handed over yet; released if it does not finish. */
  held: { burnedDocument: PdfDocument | null; urls: string[] };
}

/** The output's digest runs beside whatever the burn still does with the output. */
function digestBeside(digest: BurnServices["digest"], output: Blob): Promise<string> {
  const digesting = digest(output);
  digesting.catch(() => {}); // seen when it is awaited
  return digesting;
}

async function writePdfOutput(run: BurnRun, undrawnPages: UndrawnPage[]): Promise<BurnedOutput> {
  const { services, start, doc, signal } = run;
  run.progress(PDF_PROGRESS);
  const output = await run.wait(
    services.burnPdf(
      start.engineDocument!,
      run.applied,
      (page, total) => run.progress(pageProgress(page, total)),
      {
        reachInk: services.reachInk,
        pageEncoders: services.pageEncoders,
        signal,
        onUndrawn: (page, parts) => undrawnPages.push({ page, parts }),
      },
    ),
  );
  const file = new File([output], sanitizedFilename(doc.name), { type: "application/pdf" });
  const digesting = digestBeside(services.digest, output);
  const opening = services.openPdf(file, start.activeStyle, { signal });
  opening.then(
    (made) => signal.aborted && made.close(),
    () => {},
  );
  const burnedDocument = await run.wait(opening);
  run.held.burnedDocument = burnedDocument;
  return { output, metadataWritten: false, digesting, display: { kind: "pdf", burnedDocument } };
}

async function writePhotoOutput(run: BurnRun): Promise<BurnedOutput> {
  const { services, start } = run;
  run.progress(start.stripExifGps ? PHOTO_STRIP_PROGRESS : PHOTO_KEEP_PROGRESS);
  let chunk: Uint8Array | null = null;
  if (!start.stripExifGps && start.keptExifChunk) {
    chunk = await run.wait(Promise.resolve(services.sanitizeExifChunk(start.keptExifChunk)));
    if (!chunk) console.warn("Kept camera metadata could not be made safe; writing none");
  }
  const mediaType = photoEncoding(start.stripExifGps, chunk);
  const source = start.cleanPhoto ?? start.photoOnDisplay!;
  let output = await run.wait(services.burnImage(source, run.applied, mediaType));
  let metadataWritten = false;
  if (chunk) {
    const encoded = output;
    output = await run.wait(services.injectExifChunk(encoded, chunk));
    metadataWritten = output.size > encoded.size;
  }
  const digesting = digestBeside(services.digest, output);
  const photoUrl = services.createObjectUrl(output);
  run.held.urls.push(photoUrl);
  const photo = await run.wait(services.decodeImage(photoUrl));
  return {
    output,
    mediaType,
    metadataWritten,
    digesting,
    display: { kind: "photo", photo, photoUrl },
  };
}

/** The result record and its certificate, once the output's digest is in. */
async function resultOf(
  run: BurnRun,
  burned: BurnedOutput,
  undrawnPages: UndrawnPage[],
  startedAt: number,
  options: BurnOptions,
): Promise<SanitizedResult> {
  const { services, start, doc, applied } = run;
  const { output } = burned;
  const redactedSha256 = await run.wait(burned.digesting);
  const downloadUrl = services.createObjectUrl(output);
  run.held.urls.push(downloadUrl);
  const durationMs = services.now().getTime() - startedAt;
  const certificate = buildCertificate({
    document: doc,
    appliedBoxes: applied,
    sanitizedSha256: redactedSha256,
    stripExifGps: start.stripExifGps,
    metadataScrubbed: !burned.metadataWritten,
    firmName: options.firmName,
    issuedAt: services.now(),
  });
  return {
    blob: output,
    downloadUrl,
    filename: sanitizedFilename(doc.name, burned.mediaType),
    redactedSha256,
    originalSha256: doc.originalSha256,
    totalBoxesApplied: applied.length,
    durationMs,
    certificateJson: serializeCertificate(certificate),
    timestamp: services.now().toLocaleTimeString(),
    undrawnPages: undrawnPages.sort((a, b) => a.page - b.page),
  };
}

/** Hands a finished burn to the studio in one step, unless the studio moved on meanwhile. */
function install(
  studio: BurnStudio,
  run: BurnRun,
  burned: BurnedOutput,
  result: SanitizedResult,
): BurnOutcome {
  if (run.signal.aborted) return { status: "cancelled" };
  const current = studio.read();
  const dropped = staleness(run.start, current);
  if (dropped) {
    console.warn("Burn discarded: the document changed while it was burning");
    return { status: dropped };
  }
  const revokeUrl = run.services.revokeObjectUrl;
  if (current.sanitizedResult) revokeUrl(current.sanitizedResult.downloadUrl);
  const { display, output: blob } = burned;
  if (display.kind === "pdf") {
    current.burnedDocument?.close();
    studio.commit({
      kind: "pdf",
      burnedDocument: display.burnedDocument,
      previous: current.burnedDocument,
      result,
      blob,
    });
  } else {
    if (current.burnedPhotoUrl) revokeUrl(current.burnedPhotoUrl);
    studio.commit({
      kind: "photo",
      photo: display.photo,
      photoUrl: display.photoUrl,
      result,
      blob,
    });
  }
  run.held.burnedDocument = null;
  run.held.urls.length = 0;
  return { status: "burned", result };
}

async function runBurn(
  studio: BurnStudio,
  services: BurnServices,
  options: BurnOptions,
  signal: AbortSignal,
): Promise<BurnOutcome> {
  const start = studio.read();
  const doc = start.doc;
  if (!doc) return { status: "no-document" };
  const startedAt = services.now().getTime();
  const run: BurnRun = {
    services,
    start,
    doc,
    applied: start.boxes.filter((box) => box.active),
    signal,
    // A cancelled burn writes nothing more; the progress callback throwing is what stops the
    // writer at the next page.
    progress: (text) => {
      if (signal.aborted) throw new CancelledError();
      studio.setProgress(true, text);
    },
    wait: (work) => untilCancelled(work, signal),
    held: { burnedDocument: null, urls: [] },
  };
  run.progress("");
  try {
    const undrawnPages: UndrawnPage[] = [];
    let burned: BurnedOutput;
    if (doc.type === "pdf" && start.engineDocument) {
      burned = await writePdfOutput(run, undrawnPages);
    } else if (doc.type === "image" && start.photoOnDisplay) {
      burned = await writePhotoOutput(run);
    } else {
      throw new Error("Unsupported document state");
    }
    const result = await resultOf(run, burned, undrawnPages, startedAt, options);
    return install(studio, run, burned, result);
  } catch (error) {
    // Work still in flight when a cancel (or a New File) pulled its source away fails on its
    // own; that is not a failure of the burn the user is waiting for.
    if (signal.aborted) return { status: "cancelled" };
    console.error("Burn execution error:", error);
    return { status: "failed" };
  } finally {
    run.held.burnedDocument?.close();
    for (const url of run.held.urls) services.revokeObjectUrl(url);
    if (!signal.aborted) studio.setProgress(false, "");
  }
}

export function createBurnSession(deps: BurnDependencies): BurnSession {
  const { studio, ...services } = deps;
  let running: { promise: Promise<BurnOutcome>; controller: AbortController } | null = null;
  return {
    burn(options: BurnOptions = {}): Promise<BurnOutcome> {
      if (running) return running.promise;
      const controller = new AbortController();
      const entry = { controller, promise: runBurn(studio, services, options, controller.signal) };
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
