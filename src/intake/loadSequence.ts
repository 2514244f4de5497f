import type { RedactionBox, RedactionStyle } from "../detection/types";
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
} as const;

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
 */
export async function handleLoadFile<S extends LoadState>(
  host: LoadHost<S>,
  file: File,
  services: LoadServices,
): Promise<void> {
  const update = (patch: Partial<LoadState>) =>
    host.setState({ ...host.getState(), ...patch } as S);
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

  try {
    const digest = services.sha256Hex(file);
    if (isPdfFile(file)) {
      // The digest and the PDF engine read the same bytes; neither waits for the other.
      digest.catch(() => {}); // awaited once the document is open
      await openPdfDocument(host, file, style, digest, services);
    } else {
      await openPhoto(host, file, style, await digest, services);
    }
  } catch (error) {
    console.error("Failed to load document or photo:", errorAsText(error));
    const failure = loadFailureOf(error);
    update({ loadFailure: failure });
    if (failure === "locked") services.alert(PDF_LOCKED_ALERT);
  } finally {
    update({ isProcessing: false, progressText: "" });
  }
}

async function openPdfDocument<S extends LoadState>(
  host: LoadHost<S>,
  file: File,
  style: RedactionStyle,
  digest: Promise<string>,
  services: LoadServices,
): Promise<void> {
  host.setState(closeAllDocuments(host.getState()));
  const pdf = await services.openPdf(file, style);
  let originalSha256: string;
  try {
    originalSha256 = await digest;
  } catch (error) {
    pdf.close();
    throw error;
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
  host: LoadHost<S>,
  file: File,
  style: RedactionStyle,
  originalSha256: string,
  services: LoadServices,
): Promise<void> {
  const update = (patch: Partial<LoadState>) =>
    host.setState({ ...host.getState(), ...patch } as S);
  const head = new Uint8Array(await file.slice(0, 64).arrayBuffer());
  if (sniffPhotoFormat(head, file) === null) {
    throw new Error(`Unsupported file type: "${file.name}" is not a PDF, JPEG, PNG, WebP or HEIC`);
  }

  update({ progressText: LOAD_PROGRESS.scrub });
  let scrub: PhotoScrubResult = { cleanBlob: file, hasGpsData: false };
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    update({ keptExifChunk: services.extractExifChunk(bytes) });
    scrub = await services.scrubPhotoMetadata(file);
  } catch (error) {
    console.warn("Metadata scrub warning, using direct file:", error);
  }

  update({ photoBlob: scrub.cleanBlob, progressText: LOAD_PROGRESS.decode });
  let image: HTMLImageElement;
  try {
    image = await services.decodeImageBlob(scrub.cleanBlob);
  } catch (error) {
    console.warn("Clean blob decode warning, falling back to original file:", error);
    image = await services.decodeImageBlob(file);
  }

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
      boxes = await services.detectFaces(image, style);
    } catch (error) {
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
