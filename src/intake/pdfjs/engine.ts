// The in-page PDF engine: pdf.js opens the file in its module worker, every page's text is read
// and scanned once at open, and pages are drawn onto fresh canvases on demand. One engine owns
// the library it loaded, its workers and the warm-up that readies them.
import type { PDFDocumentProxy } from "pdfjs-dist";
import { BuiltInAssetError } from "../builtInAsset";
import type { OpenPdfOptions, PageScan, PdfDocument } from "../types";
import { checkDecodeBudget, decodeBudget, PdfTooLargeError } from "./document/decodeBudget";
import { openFile } from "./openFile";
import { libraryDocuments } from "./runtime/libraryDocuments";
import { createWarmUp } from "./runtime/warmUp";
import { createWorkerPool } from "./runtime/worker";
import { readPageText } from "./text/pageText";
import type { Pdfjs } from "./types";

export interface PdfjsEngine {
  /**
   * pdf.js itself. The library and its worker stay out of the initial page load; concurrent
   * first callers share one load, and a failed load stays failed for the life of the engine.
   */
  library(): Promise<Pdfjs>;
  /**
   * Opens the file: every page's text read, laid out and scanned with `scanPage` in page order,
   * the pages drawn on request, and a burn's copy of the document opened from the same bytes.
   */
  open(file: Blob, scanPage: PageScan, options?: OpenPdfOptions): Promise<PdfDocument>;
  /**
   * Loads the library and starts and warms its workers ahead of the first open, as when the
   * start screen is idle, the warm-up's pages laid out and scanned with `scan` as an open's are;
   * a failure here stays quiet and shows again at the open that needs the library.
   */
  preload(scan?: PageScan): Promise<void>;
  /** Ends the shared workers when no document runs on them (after every document was closed). */
  release(): void;
  /**
   * Opens the file with an open's options, for `read` to take its text from, and destroys it
   * once `read` is done, however it ends.
   */
  readText<T>(file: Blob, read: (document: PDFDocumentProxy) => Promise<T>): Promise<T>;
}

/** The library and the address of its worker's script, as the engine imports them. */
export type LibraryImport = () => Promise<readonly [Pdfjs, { default: string }]>;

const importLibrary: LibraryImport = () =>
  Promise.all([import("pdfjs-dist"), import("pdfjs-dist/build/pdf.worker.min.mjs?url")]);

export interface PdfjsEngineParams {
  /** Where the library comes from: the build's own chunks unless a test hands in its own. */
  library?: LibraryImport;
}

export function createPdfjsEngine(params: PdfjsEngineParams = {}): PdfjsEngine {
  const library = loadOnce(params.library ?? importLibrary);
  const workers = createWorkerPool();
  const warmUp = createWarmUp(workers);
  const documents = libraryDocuments(workers);
  return {
    library,
    async open(file, scanPage, options = {}) {
      const release = warmUp.hold();
      try {
        return await withinDecodeBudget(file, options, (signal) =>
          openFile({ library, documents, workers }, file, scanPage, { ...options, signal }),
        );
      } finally {
        release();
      }
    },
    preload(scan) {
      return library().then(
        (pdfjs) => {
          workers.start(pdfjs);
          return warmUp.run(pdfjs, readPageText, scan);
        },
        () => {},
      );
    },
    release: () => workers.endIdle(),
    async readText(file, read) {
      const pdfjs = await library();
      const { task, document } = await documents.open(pdfjs, file);
      try {
        return await read(document);
      } finally {
        documents.destroy(task);
      }
    },
  };
}

/** The library as `importing` hands it, its worker's script set: imported once, at the first call. */
function loadOnce(importing: LibraryImport): () => Promise<Pdfjs> {
  let pdfjsModule: Promise<Pdfjs> | undefined;
  return () => {
    pdfjsModule ??= (async () => {
      // Nothing a user's file does reaches these imports: a failure is the program's own files.
      const [pdfjs, worker] = await importing().catch((err: unknown) => {
        throw new BuiltInAssetError("The PDF library", err);
      });
      pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
      return pdfjs;
    })();
    return pdfjsModule;
  };
}

/** Files larger than this are counted whole before their open starts. */
const COUNTED_BEFORE_OPEN_BYTES = 256 * 1024 ** 2;

/**
 * Runs the open beside a count of what the file's streams decode to. A file past the budget
 * calls the open off, so its worker ends with whatever it had inflated so far; the count costs
 * an ordinary file nothing it waits for, as it runs while the library reads the pages.
 */
async function withinDecodeBudget(
  file: Blob,
  options: OpenPdfOptions,
  open: (signal: AbortSignal) => Promise<PdfDocument>,
): Promise<PdfDocument> {
  const outer = options.signal;
  const inner = new AbortController();
  const follow = () => inner.abort();
  if (outer?.aborted) inner.abort();
  outer?.addEventListener("abort", follow, { once: true });
  let overBudget: PdfTooLargeError | null = null;
  const budget = decodeBudget(deviceMemory());
  // The count reads the file a chunk at a time: a copy of it whole would double its memory.
  const counting = checkDecodeBudget(file, budget, inner.signal).catch((err: unknown) => {
    if (!(err instanceof PdfTooLargeError)) return;
    overBudget = err;
    inner.abort();
  });
  try {
    // A large file is counted before the library is handed it: beside the count, the open and
    // the picture reading would hold the whole file several times over while a bomb deep in it
    // is still being read.
    if (file.size > COUNTED_BEFORE_OPEN_BYTES) {
      await counting;
      if (overBudget) throw overBudget;
    }
    const opened = await open(inner.signal);
    // A file whose open outran the count is kept only once the count is done too.
    await counting;
    if (overBudget) {
      opened.close();
      throw overBudget;
    }
    return opened;
  } catch (err) {
    inner.abort();
    throw overBudget ?? err;
  } finally {
    outer?.removeEventListener("abort", follow);
  }
}

function deviceMemory(): number | undefined {
  return typeof navigator === "undefined"
    ? undefined
    : (navigator as { deviceMemory?: number }).deviceMemory;
}
