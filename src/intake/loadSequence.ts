import type { RedactionBox, RedactionStyle } from "../model/records";
import { CancelledError, isCancelled, throwIfCancelled, untilCancelled } from "../foundation/abort";
import { closeAllDocuments } from "./openDocuments";
import { sniffPhotoFormat } from "./imageHeader";
import { sampleBoxesFor } from "./samples";
import type { OpenPdf, PdfDocument, PdfPage } from "./types";
import { XFA_FORM_ERROR } from "./xfaForm";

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
}

/**
 * Why the last load failed: a password-protected PDF, a dynamic XFA form whose content cannot be
 * drawn, or anything else (damaged, truncated, not a PDF or photo).
 */
export type LoadFailure = "locked" | "xfa" | "unreadable";

/** The studio state a load reads and writes. */
export interface LoadState {
  isProcessing: boolean;
  progressText: string;
  loadFailure: LoadFailure | null;
  sanitizedResult: object | null;
  selectedBoxId: string | null;
  hoveredBoxId: string | null;
  boxes: readonly RedactionBox[];
  isBurned: boolean;
  burnedBlob: Blob | null;
  burnedPhotoUrl: string | null;
  undoStack: readonly (readonly RedactionBox[])[];
  redoStack: readonly (readonly RedactionBox[])[];
  doc: StudioDocument | null;
  pdfPages: readonly PdfPage[];
  currentPage: number;
  photoImageElement: HTMLImageElement | null;
  photoBlob: Blob | null;
  openDocuments: readonly PdfDocument[];
  engineDocument: PdfDocument | null;
  burnedDocument: PdfDocument | null;
  cleanPhoto: HTMLImageElement | null;
  keptExifChunk: Uint8Array | null;
  activeStyle: RedactionStyle;
}

export interface LoadHost<S extends LoadState> {
  getState(): S;
  setState(next: S): void;
}

export interface PhotoScrubResult {
  cleanBlob: Blob;
  hasGpsData: boolean;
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
  revokeObjectURL: (url: string) => void;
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
  return "unreadable";
}

/**
 * Turns one chosen file into the open document. Never rejects: failures are logged, the busy
 * state always ends, and a failed load leaves no document set.
 *
 * Aborting the signal ends the load at once: nothing it still produces reaches the state, what
 * it opened is closed, and the busy state is left to the one who cancelled (who may have started
 * the next load already).
 */
export async function handleLoadFile<S extends LoadState>(
  host: LoadHost<S>,
  file: File,
  services: LoadServices,
  signal?: AbortSignal,
): Promise<LoadOutcome> {
  const update = (patch: Partial<LoadState>) => {
    throwIfCancelled(signal);
    host.setState({ ...host.getState(), ...patch } as S);
  };
  const start = host.getState();
  const style = start.activeStyle;
  if (start.burnedPhotoUrl !== null) services.revokeObjectURL(start.burnedPhotoUrl);
  update({
    isProcessing: true,
    progressText: LOAD_PROGRESS.start,
    loadFailure: null,
    sanitizedResult: null,
    selectedBoxId: null,
    hoveredBoxId: null,
    boxes: [],
    isBurned: false,
    burnedBlob: null,
    burnedPhotoUrl: null,
    undoStack: [],
    redoStack: [],
  });

  const work: LoadWork<S> = {
    host,
    file,
    style,
    services,
    signal,
    update,
    wait: (promise) => untilCancelled(promise, signal),
  };
  let outcome: LoadOutcome = "opened";
  try {
    const digest = services.sha256Hex(file);
    if (isPdfFile(file)) {
      // The digest and the PDF engine read the same bytes; neither waits for the other.
      digest.catch(() => {}); // awaited once the document is open
      await openPdfDocument(work, digest);
    } else {
      await openPhoto(work, await work.wait(digest));
    }
  } catch (error) {
    if (isCancelled(error) || signal?.aborted) return "cancelled";
    outcome = "failed";
    console.error("Failed to load document or photo:", errorAsText(error));
    const failure = loadFailureOf(error);
    update({ loadFailure: failure });
    if (failure === "locked") services.alert(PDF_LOCKED_ALERT);
  }
  if (signal?.aborted) return "cancelled";
  update({ isProcessing: false, progressText: "" });
  return outcome;
}

/** One running load: where it writes, what it calls, and how it waits so that a cancel ends it. */
interface LoadWork<S extends LoadState> {
  host: LoadHost<S>;
  file: File;
  style: RedactionStyle;
  services: LoadServices;
  signal: AbortSignal | undefined;
  /** Writes to the state; throws a `CancelledError` once the load is cancelled. */
  update: (patch: Partial<LoadState>) => void;
  wait: <T>(promise: Promise<T>) => Promise<T>;
}

async function openPdfDocument<S extends LoadState>(
  work: LoadWork<S>,
  digest: Promise<string>,
): Promise<void> {
  const { host, file, style, services, signal } = work;
  host.setState(closeAllDocuments(host.getState()));
  const opening = services.openPdf(file, style, {
    signal,
    onPage: (page, total) => {
      if (!signal?.aborted) work.update({ progressText: LOAD_PROGRESS.page(page, total) });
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
  const state = host.getState();
  host.setState({
    ...state,
    openDocuments: [...state.openDocuments, pdf],
    engineDocument: pdf,
    pdfPages: pdf.pages,
    photoImageElement: null,
    cleanPhoto: null,
    photoBlob: null,
    keptExifChunk: null,
    boxes: pdf.pages.flatMap((page) => page.detectedBoxes),
    doc: {
      type: "pdf",
      file,
      name: file.name,
      sizeBytes: file.size,
      totalPages: pdf.numPages,
      originalSha256,
    },
    currentPage: 1,
  });
}

async function openPhoto<S extends LoadState>(
  work: LoadWork<S>,
  originalSha256: string,
): Promise<void> {
  const { host, file, style, services, update, wait } = work;
  const head = new Uint8Array(await wait(file.slice(0, 64).arrayBuffer()));
  if (sniffPhotoFormat(head, file) === null) {
    throw new Error(`Unsupported file type: "${file.name}" is not a PDF, JPEG, PNG, WebP or HEIC`);
  }

  update({ progressText: LOAD_PROGRESS.scrub });
  let scrub: PhotoScrubResult = { cleanBlob: file, hasGpsData: false };
  try {
    const bytes = new Uint8Array(await wait(file.arrayBuffer()));
    update({ keptExifChunk: services.extractExifChunk(bytes) });
    scrub = await wait(services.scrubPhotoMetadata(file));
  } catch (error) {
    if (isCancelled(error)) throw error;
    console.warn("Metadata scrub warning, using direct file:", error);
  }

  update({ photoBlob: scrub.cleanBlob, progressText: LOAD_PROGRESS.decode });
  let image: HTMLImageElement;
  try {
    // A HEIC conversion cannot be stopped once it runs; a cancel only drops its result.
    image = await wait(services.decodeImageBlob(scrub.cleanBlob));
  } catch (error) {
    if (isCancelled(error)) throw error;
    console.warn("Clean blob decode warning, falling back to original file:", error);
    image = await wait(services.decodeImageBlob(file));
  }

  throwIfCancelled(work.signal);
  const closed = closeAllDocuments(host.getState());
  host.setState({
    ...closed,
    photoImageElement: image,
    cleanPhoto: image,
    engineDocument: null,
    pdfPages: [],
  });

  let boxes = sampleBoxesFor(file.name);
  if (boxes === null) {
    update({ progressText: LOAD_PROGRESS.faces });
    try {
      boxes = await wait(services.detectFaces(image, style));
    } catch (error) {
      if (isCancelled(error)) throw error;
      console.warn("Face detector warning:", error);
      boxes = [];
    }
  }

  update({
    boxes,
    doc: {
      type: "image",
      file,
      name: file.name,
      sizeBytes: file.size,
      totalPages: 1,
      originalSha256,
      exifStripped: true,
      gpsDetected: scrub.hasGpsData,
    },
    currentPage: 1,
  });
}
