// The in-page PDF engine: pdf.js opens the file in its module worker, every page's text is read
// and scanned once at open, and pages are drawn onto fresh canvases on demand. One engine owns
// the library it loaded, its workers and the warm-up that readies them.
import type { PDFDocumentLoadingTask, PDFDocumentProxy } from "pdfjs-dist";
import { throwIfCancelled, untilCancelled } from "../../foundation/abort";
import { BuiltInAssetError } from "../builtInAsset";
import type { OpenPdfOptions, PageScan, PdfDocument, PdfPage } from "../types";
import { checkDecodeBudget, decodeBudget, PdfTooLargeError } from "./document/decodeBudget";
import {
  patched,
  readPictures,
  type BytePatch,
  type PictureReading,
} from "./document/oversizedImages";
import { isXfaPlaceholder, XfaFormError } from "./document/xfaForm";
import { drawPage } from "./drawing/pageDraw";
import { burnCopies, COPY_AHEAD_MAX_BYTES } from "./runtime/burnCopies";
import { PDFJS_FONT_DATA } from "./runtime/fontData";
import { consumeInOrder } from "./runtime/orderedPrefetch";
import { openTextReaders, type TextReaders } from "./runtime/textReaders";
import { createWarmUp } from "./runtime/warmUp";
import { createWorkerPool, MAX_PDF_IMAGE_PIXELS, type PdfjsWorkerChoice } from "./runtime/worker";
import { readPageText } from "./text/pageText";
import type { PageTextLayout, Pdfjs } from "./types";

/** Pages whose text is being read at once during an open: the one being scanned and those after it. */
export const TEXT_READS_IN_FLIGHT = 4;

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
  const importing = params.library ?? importLibrary;
  const workers = createWorkerPool();
  const warmUp = createWarmUp(workers);
  let pdfjsModule: Promise<Pdfjs> | undefined;

  function library(): Promise<Pdfjs> {
    pdfjsModule ??= (async () => {
      // Nothing a user's file does reaches these imports: a failure is the program's own files.
      const [pdfjs, worker] = await importing().catch((err: unknown) => {
        throw new BuiltInAssetError("The PDF library", err);
      });
      pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
      return pdfjs;
    })();
    return pdfjsModule;
  }

  /**
   * Destroys a loading task and its document, ignoring any failure. After a failed open the
   * shared worker ends too, unless another document still runs on it.
   */
  function destroyQuietly(task: PDFDocumentLoadingTask, failed = false): void {
    try {
      task.destroy().catch(() => {});
    } catch {
      // Already torn down.
    }
    workers.release(task, failed);
  }

  /**
   * Opens the bytes with pdf.js (no password; the packed CMaps and standard fonts on request).
   * The library detaches the buffer it is given, so callers read the file anew for anything
   * else. A document that fails to open is torn down before the error passes on, so no worker
   * outlives the failure. XFA is enabled only so that the library reports a pure XFA form as one.
   * The `patches` are written over the library's copy of the bytes.
   */
  async function openDocument(
    pdfjs: Pdfjs,
    file: Blob,
    role: PdfjsWorkerChoice = "documents",
    signal?: AbortSignal,
    patches: readonly BytePatch[] = [],
  ): Promise<{ task: PDFDocumentLoadingTask; document: PDFDocumentProxy }> {
    const data = patched(new Uint8Array(await untilCancelled(file.arrayBuffer(), signal)), patches);
    const params = { data, ...PDFJS_FONT_DATA, enableXfa: true };
    const { task, started } =
      role === "own"
        ? workers.openOwn(pdfjs, params)
        : {
            task: workers.openShared(pdfjs, params, role),
            started: workers.shared(pdfjs, role).promise,
          };
    // A worker that cannot start fails every open on it: its script is the program's, not the file's.
    let workerFailed = false;
    started.catch(() => (workerFailed = true));
    // A cancel tears the open down at once, whatever the worker is stuck in (a hostile content
    // stream can keep it busy for hours); everything still awaited from it is dropped.
    const cancel = () => destroyQuietly(task, true);
    signal?.addEventListener("abort", cancel, { once: true });
    try {
      return { task, document: await untilCancelled(task.promise, signal) };
    } catch (err) {
      destroyQuietly(task, true);
      throw workerFailed && !signal?.aborted
        ? new BuiltInAssetError("The PDF library's worker", err)
        : err;
    } finally {
      signal?.removeEventListener("abort", cancel);
    }
  }

  async function openPages(
    file: Blob,
    scanPage: PageScan,
    options: OpenPdfOptions,
  ): Promise<PdfDocument> {
    const { signal, onPage } = options;
    // The pictures are read while the library loads: its copy of the file must leave out
    // unread what it would decode past its limit.
    const pictures = picturesOf(file, signal);
    const pdfjs = await untilCancelled(library(), signal);
    const { patches, leavesOut: skipsPicture } = await untilCancelled(pictures, signal);
    const { task, document: pdf } = await openDocument(pdfjs, file, "documents", signal, patches);
    const pages: PdfPage[] = [];
    let readers: TextReaders | undefined;
    try {
      if (pdf.isPureXfa) throw new XfaFormError();
      const openCopy = () => openDocument(pdfjs, file, "text", signal, patches);
      readers = openTextReaders(openCopy, pdf, readPageText, workers);
      const text = readers;
      // Pages are scanned and kept strictly in order; the next few pages' text is read meanwhile.
      // A page of the kept document is asked for when it reads the page's text or draws it.
      const readPage = (pageNumber: number) => text.read(pageNumber, () => pdf.getPage(pageNumber));
      const total = pdf.numPages;
      onPage?.(1, total);
      const scanning = consumeInOrder(
        total,
        TEXT_READS_IN_FLIGHT,
        readPage,
        async (pageNumber, layout) => {
          throwIfCancelled(signal);
          if (pageNumber === 1 && (await isXfaPlaceholderPage(pdf, layout))) {
            throw new XfaFormError();
          }
          pages.push({
            pageNumber,
            width: layout.width,
            height: layout.height,
            textItems: layout.items,
            ...(layout.unreadText && { unreadText: layout.unreadText }),
            detectedBoxes: scanPage(layout.items, pageNumber),
            renderPage: async (scale, signal) =>
              drawPage(
                await untilCancelled(pdf.getPage(pageNumber), signal),
                layout.width,
                layout.height,
                scale,
                signal,
                await untilCancelled(skipsPicture(pageNumber), signal),
              ),
          });
          if (pageNumber < total) onPage?.(pageNumber + 1, total);
        },
      );
      await untilCancelled(scanning, signal);
    } catch (err) {
      readers?.close();
      destroyQuietly(task, true);
      // Destroying the tasks leaves the shared workers running whatever they were stuck in; with
      // no document left on them they end too, and the next open starts fresh ones.
      if (signal?.aborted) workers.endIdle();
      throw err;
    }
    readers.close();
    const copies = burnCopies(
      (signal) => openRenderCopy(pdfjs, file, patches, pages, skipsPicture, signal),
      file.size <= COPY_AHEAD_MAX_BYTES,
    );
    const opened = closeOnce(pdf.numPages, pages, task, destroyQuietly);
    return {
      ...opened,
      close: () => {
        copies.close();
        opened.close();
      },
      openForBurn: (signal) => copies.take(signal),
      prepareForBurn: () => copies.prepare(),
    };
  }

  /**
   * A second library document of the same bytes whose pages draw the pages already read: each
   * page is drawn once, from nothing, and released after it. pdf.js keeps decoded images,
   * patterns and fonts between renders of a page on both sides of its worker, and a page
   * released and drawn again can come back without some of them (a JPEG 2000 picture drawn on
   * screen was missing from the burn); a document no render has touched has no such state. It
   * runs on a worker of its own, which closing it ends, whatever page it is stuck in.
   */
  async function openRenderCopy(
    pdfjs: Pdfjs,
    file: Blob,
    patches: readonly BytePatch[],
    pages: readonly PdfPage[],
    skipsPicture: (pageNumber: number) => Promise<boolean>,
    signal?: AbortSignal,
  ): Promise<PdfDocument> {
    const { task, document: pdf } = await openDocument(pdfjs, file, "own", signal, patches);
    const copies = pages.map((page): PdfPage => ({
      ...page,
      renderPage: async (scale, signal) =>
        drawPage(
          await untilCancelled(pdf.getPage(page.pageNumber), signal),
          page.width,
          page.height,
          scale,
          signal,
          await untilCancelled(skipsPicture(page.pageNumber), signal),
        ),
    }));
    return closeOnce(pdf.numPages, copies, task, destroyQuietly);
  }

  return {
    library,
    async open(file, scanPage, options = {}) {
      const release = warmUp.hold();
      try {
        return await withinDecodeBudget(file, options, (signal) =>
          openPages(file, scanPage, { ...options, signal }),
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
      const { task, document } = await openDocument(pdfjs, file);
      try {
        return await read(document);
      } finally {
        destroyQuietly(task);
      }
    },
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

function closeOnce(
  numPages: number,
  pages: PdfPage[],
  task: PDFDocumentLoadingTask,
  destroy: (task: PDFDocumentLoadingTask) => void,
): PdfDocument {
  let closed = false;
  return {
    numPages,
    pages,
    engine: "pdfjs",
    close: () => {
      if (closed) return;
      closed = true;
      destroy(task);
    },
  };
}

/** A first page that is only the placeholder of a form whose content lives in its XFA stream. */
async function isXfaPlaceholderPage(
  pdf: PDFDocumentProxy,
  layout: PageTextLayout,
): Promise<boolean> {
  if (!isXfaPlaceholder(layout.items)) return false;
  const { info } = await pdf.getMetadata();
  return (info as { IsXFAPresent?: boolean }).IsXFAPresent === true;
}

/**
 * The file's pictures read for what the library leaves out of them; a file that cannot be read
 * for them changes nothing and names none.
 */
async function picturesOf(file: Blob, signal?: AbortSignal): Promise<PictureReading> {
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const { patches, leavesOut } = await readPictures(bytes, MAX_PDF_IMAGE_PIXELS, signal);
    return { patches, leavesOut: (page) => leavesOut(page).catch(() => false) };
  } catch {
    return { patches: [], leavesOut: async () => false };
  }
}
