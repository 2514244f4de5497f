import type { RedactionBox, RedactionStyle } from "../model/records";
import { CancelledError, isCancelled, throwIfCancelled, untilCancelled } from "../foundation/abort";
import { isBuiltInAssetFailure } from "./builtInAsset";
import { ImageTooLargeError, exceedsDecodeLimit, type PhotoScaledDown } from "./canvasLimits";
import { readDeclaredSize, sniffPhotoFormat, type PixelSize } from "./photo/imageHeader";
import { sampleBoxesFor } from "./samples";
import { PdfTooLargeError, XFA_FORM_ERROR } from "./pdfjs";
import type { OpenPdf, PdfDocument, PdfPage, UnreadPage } from "./types";

/** The open file; built once by a successful load and never changed. */
export interface StudioDocument {
  type: "pdf" | "image";
  file: File;
  name: string;
  sizeBytes: number;
  totalPages: number;
  originalSha256: string;
  exifStripped?: boolean;
  gpsDetected?: boolean;
  /** The PDF's pages whose text could not be read, so nothing on them was suggested. */
  unreadPages?: readonly UnreadPage[];
  /** Set for a photo scaled down to fit the canvas limits: what is shown and burned is smaller. */
  scaledDown?: PhotoScaledDown;
}

/**
 * Why the last load failed: a password-protected PDF, a dynamic XFA form whose content cannot be
 * drawn, a photo with more pixels than can be decoded (its size as declared or decoded), a PDF
 * whose compressed data inflates past what can be read safely, a part of the program itself
 * that would not load, or anything else (damaged, truncated, not a PDF or photo).
 */
export type LoadFailure = "locked" | "xfa" | "unreadable" | "program" | "oversized" | PhotoTooLarge;

export interface PhotoTooLarge {
  tooLarge: PixelSize;
}

/** An opened PDF: its handle (whose pages go on display) and the boxes found while opening. */
export interface LoadedPdf {
  kind: "pdf";
  document: StudioDocument;
  pdf: PdfDocument;
  boxes: RedactionBox[];
}

/** An opened photo: the scrubbed file, its upright decoded picture and the kept APP1 segment. */
export interface LoadedPhoto {
  kind: "photo";
  document: StudioDocument;
  photoBlob: Blob;
  image: HTMLImageElement;
  exifChunk: Uint8Array | null;
  boxes: RedactionBox[];
}

/** What a successful load hands over; the digest is the document's `originalSha256`. */
export type LoadedFile = LoadedPdf | LoadedPhoto;

/** How a load ended, with what it opened or why it failed. */
export type LoadResult =
  | { status: "opened"; loaded: LoadedFile }
  | { status: "failed"; failure: LoadFailure }
  | { status: "cancelled" };

export interface LoadOptions {
  signal?: AbortSignal;
  /** Each step's progress text as the load reaches it. */
  onProgress?: (text: string) => void;
}

export interface PhotoScrubResult {
  cleanBlob: Blob;
  hasGpsData: boolean;
  /** Set when the clean photo was scaled down to fit the canvas limits. */
  scaledDown?: PhotoScaledDown;
}

/** Everything a load calls out to; the application wires the real ones, tests fakes. */
export interface LoadServices {
  sha256Hex: (file: File) => Promise<string>;
  openPdf: OpenPdf;
  extractExifChunk: (bytes: Uint8Array) => Uint8Array | null;
  scrubPhotoMetadata: (file: File) => Promise<PhotoScrubResult>;
  decodeImageBlob: (blob: Blob) => Promise<HTMLImageElement>;
  detectFaces: (image: HTMLImageElement, style: RedactionStyle) => Promise<RedactionBox[]>;
  alert: (message: string) => void;
  /** Ends what the PDF engine keeps between documents; called once a reset closed them all. */
  releasePdfEngine?: () => void;
}

export const LOAD_PROGRESS = {
  start: "Computing cryptographic hash & scanning for sensitive data...",
  scrub: "Scanning EXIF & GPS metadata (on-device)...",
  decode: "Rendering photo onto canvas...",
  faces: "Detecting faces & focal privacy regions...",
  page: (page: number, total: number) => `Scanning page ${page} of ${total} for sensitive data...`,
} as const;

/**
 * How a load ended: the document is open, the file could not be opened, the user called the
 * load off, or another load was running and this one never started.
 */
export type LoadOutcome = "opened" | "failed" | "cancelled" | "busy";

export const PDF_LOCKED_ALERT =
  "This PDF is password-protected. Please remove the password and try again.";

export function isPdfFile(file: Pick<File, "name" | "type">): boolean {
  return file.name.toLowerCase().endsWith(".pdf") || file.type === "application/pdf";
}

/**
 * The error as "name: message". pdf.js's exceptions carry their class in `name` while their
 * stack, which the console would print, starts with a plain "Error" or a minified class.
 */
function errorAsText(error: unknown): string {
  if (error instanceof Error) return `${error.name}: ${error.message}`;
  return String(error);
}

/** Both engines' ways of saying a file needs a password: the native code, pdf.js's exception. */
export function loadFailureOf(error: unknown): LoadFailure {
  const name = error instanceof Error ? error.name : "";
  if (name === "PasswordException" || errorAsText(error).includes("PDF_LOCKED")) return "locked";
  if (name === XFA_FORM_ERROR) return "xfa";
  if (error instanceof ImageTooLargeError) return { tooLarge: error.size };
  if (error instanceof PdfTooLargeError) return "oversized";
  if (isBuiltInAssetFailure(error)) return "program";
  return "unreadable";
}

/**
 * Turns one chosen file into what the studio opens. Never rejects: failures are logged and
 * returned, and whatever a failed or cancelled load opened is closed.
 *
 * Aborting the signal ends the load at once: nothing it still produces is reported, and what it
 * opened is closed.
 */
export async function loadFile(
  file: File,
  style: RedactionStyle,
  services: LoadServices,
  options: LoadOptions = {},
): Promise<LoadResult> {
  const { signal } = options;
  const work: LoadWork = {
    file,
    style,
    services,
    signal,
    progress: (text) => {
      throwIfCancelled(signal);
      options.onProgress?.(text);
    },
    wait: (promise) => untilCancelled(promise, signal),
  };
  try {
    const digest = services.sha256Hex(file);
    let loaded: LoadedFile;
    if (isPdfFile(file)) {
      // The digest and the PDF engine read the same bytes; neither waits for the other.
      digest.catch(() => {}); // awaited once the document is open
      loaded = await openPdfDocument(work, digest);
    } else {
      loaded = await openPhoto(work, await work.wait(digest));
    }
    if (signal?.aborted) {
      if (loaded.kind === "pdf") loaded.pdf.close();
      return { status: "cancelled" };
    }
    return { status: "opened", loaded };
  } catch (error) {
    if (isCancelled(error) || signal?.aborted) return { status: "cancelled" };
    console.error("Failed to load document or photo:", errorAsText(error));
    const failure = loadFailureOf(error);
    if (failure === "locked") services.alert(PDF_LOCKED_ALERT);
    return { status: "failed", failure };
  }
}

/** One running load: what it calls, and how it reports and waits so that a cancel ends it. */
interface LoadWork {
  file: File;
  style: RedactionStyle;
  services: LoadServices;
  signal: AbortSignal | undefined;
  /** Reports a step; throws a `CancelledError` once the load is cancelled. */
  progress: (text: string) => void;
  wait: <T>(promise: Promise<T>) => Promise<T>;
}

async function openPdfDocument(work: LoadWork, digest: Promise<string>): Promise<LoadedPdf> {
  const { file, style, services, signal } = work;
  const opening = services.openPdf(file, style, {
    signal,
    onPage: (page, total) => {
      if (!signal?.aborted) work.progress(LOAD_PROGRESS.page(page, total));
    },
  });
  // An engine that cannot be interrupted still finishes; what it opened then is closed unseen.
  opening.then(
    (pdf) => signal?.aborted && pdf.close(),
    () => {},
  );
  const pdf = await work.wait(opening);
  let originalSha256: string;
  try {
    originalSha256 = await work.wait(digest);
  } catch (error) {
    pdf.close();
    throw error;
  }
  if (signal?.aborted) {
    pdf.close();
    throw new CancelledError();
  }
  const unread = unreadPagesOf(pdf.pages);
  return {
    kind: "pdf",
    pdf,
    boxes: pdf.pages.flatMap((page) => page.detectedBoxes),
    document: {
      type: "pdf",
      file,
      name: file.name,
      sizeBytes: file.size,
      totalPages: pdf.numPages,
      originalSha256,
      ...(unread.length > 0 && { unreadPages: unread }),
    },
  };
}

/** Enough to reach a JPEG's frame header past the largest metadata segments cameras write. */
const HEADER_PROBE_BYTES = 1 << 20;

async function openPhoto(work: LoadWork, originalSha256: string): Promise<LoadedPhoto> {
  const { file, style, services, progress, wait } = work;
  const head = new Uint8Array(await wait(file.slice(0, HEADER_PROBE_BYTES).arrayBuffer()));
  const format = sniffPhotoFormat(head, file);
  if (format === null) {
    throw new Error(`Unsupported file type: "${file.name}" is not a PDF, JPEG, PNG, WebP or HEIC`);
  }
  // A header that declares more pixels than can be decoded is refused before anything decodes.
  // A HEIF file may keep its `meta` box after the picture data, past the first bytes.
  let declared = readDeclaredSize(head);
  if (!declared && format === "heic" && file.size > head.length) {
    declared = readDeclaredSize(new Uint8Array(await wait(file.arrayBuffer())));
  }
  if (declared && exceedsDecodeLimit(declared)) throw new ImageTooLargeError(declared);

  progress(LOAD_PROGRESS.scrub);
  let scrub: PhotoScrubResult = { cleanBlob: file, hasGpsData: false };
  let exifChunk: Uint8Array | null = null;
  try {
    const bytes = new Uint8Array(await wait(file.arrayBuffer()));
    exifChunk = services.extractExifChunk(bytes);
    scrub = await wait(services.scrubPhotoMetadata(file));
  } catch (error) {
    if (isCancelled(error)) throw error;
    console.warn("Metadata scrub warning, using direct file:", error);
  }

  progress(LOAD_PROGRESS.decode);
  let image: HTMLImageElement;
  let scaledDown = scrub.scaledDown;
  try {
    // A HEIC conversion cannot be stopped once it runs; a cancel only drops its result.
    image = await wait(services.decodeImageBlob(scrub.cleanBlob));
  } catch (error) {
    if (isCancelled(error)) throw error;
    // The original has the same pixels: decoding it would only be refused again.
    if (error instanceof ImageTooLargeError) throw error;
    console.warn("Clean blob decode warning, falling back to original file:", error);
    image = await wait(services.decodeImageBlob(file));
    scaledDown = undefined;
  }

  throwIfCancelled(work.signal);
  let boxes = sampleBoxesFor(file.name);
  if (boxes === null) {
    progress(LOAD_PROGRESS.faces);
    try {
      boxes = await wait(services.detectFaces(image, style));
    } catch (error) {
      if (isCancelled(error)) throw error;
      console.warn("Face detector warning:", error);
      boxes = [];
    }
  }
  throwIfCancelled(work.signal);

  return {
    kind: "photo",
    photoBlob: scrub.cleanBlob,
    image,
    exifChunk,
    boxes,
    document: {
      type: "image",
      file,
      name: file.name,
      sizeBytes: file.size,
      totalPages: 1,
      originalSha256,
      exifStripped: true,
      gpsDetected: scrub.hasGpsData,
      ...(scaledDown && { scaledDown }),
    },
  };
}

/** The pages of a document whose text could not be read, in page order. */
function unreadPagesOf(pages: readonly PdfPage[]): UnreadPage[] {
  return pages.flatMap((page) =>
    page.unreadText ? [{ page: page.pageNumber, reason: page.unreadText }] : [],
  );
}
