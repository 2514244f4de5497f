// The in-page PDF engine: pdf.js opens the file in its module worker, every page's text is read
// and scanned once at open, and pages are drawn onto fresh canvases on demand.
import type { PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import { CancelledError, throwIfCancelled, untilCancelled } from "../../foundation/abort";
import { roundHalfUp } from "../../foundation/rounding";
import { joinLineRuns } from "../text/runs";
import type { Matrix } from "../text/textPlacement";
import type { TextItem } from "../../model/records";
import { consumeInOrder } from "./runtime/orderedPrefetch";
import { PDFJS_FONT_DATA } from "./runtime/fontData";
import { takeDrawingTurn } from "./text/pageDrawing";
import { annotationTextItems, formFieldItems, pdfjsLinePieces } from "./text/pageItems";
import { openTextReaders } from "./runtime/textReaders";
import { holdPdfjsWarmUp, warmUpPdfjsWorkers } from "./runtime/warmUp";
import {
  endIdlePdfjsWorker,
  getDocumentOnOwnWorker,
  getDocumentOnSharedWorker,
  MAX_PDF_IMAGE_PIXELS,
  releasePdfjsTask,
  sharedPdfjsWorker,
  startPdfjsWorker,
  type PdfjsWorkerChoice,
} from "./runtime/worker";
import { BuiltInAssetError } from "../builtInAsset";
import { checkDecodeBudget, decodeBudget, PdfTooLargeError } from "./document/decodeBudget";
import { oversizedImagePages, type OversizedImagePages } from "./document/oversizedImages";
import { burnCopies, COPY_AHEAD_MAX_BYTES } from "./runtime/burnCopies";
import { drawFallbacks } from "./drawing/fallbackDrawing";
import { drawNoteIcons } from "./drawing/noteIcons";
import { pageReading } from "./text/pageReading";
import type {
  OpenPdfOptions,
  PageCanvas,
  PageScan,
  PdfDocument,
  PdfPage,
  UnreadText,
} from "../types";
import { planAnnotations, watchDrawing, type AnnotationLook } from "./drawing/annotationPlan";
import { isXfaPlaceholder, XfaFormError } from "./document/xfaForm";

export type Pdfjs = typeof import("pdfjs-dist");

const MAX_RENDER_SIDE_PX = 4096;
const MAX_RENDER_AREA_PX = 16_000_000;
const DEFAULT_RENDER_SCALE = 2;

/** The scale at which a page of this size (points) is drawn, within the raster limits. */
export function clampRenderScale(width: number, height: number, requested?: number): number {
  let scale = typeof requested === "number" && requested > 0 ? requested : DEFAULT_RENDER_SCALE;
  scale = Math.min(scale, MAX_RENDER_SIDE_PX / Math.max(width, height));
  return Math.min(scale, Math.sqrt(MAX_RENDER_AREA_PX / (width * height)));
}

let pdfjsModule: Promise<Pdfjs> | undefined;

/**
 * pdf.js and its worker stay out of the initial page load; concurrent first callers share one
 * load, and a failed load stays failed until the page is reloaded.
 */
export function loadPdfjs(): Promise<Pdfjs> {
  pdfjsModule ??= (async () => {
    // Nothing a user's file does reaches these imports: a failure is the program's own files.
    const [pdfjs, worker] = await Promise.all([
      import("pdfjs-dist"),
      import("pdfjs-dist/build/pdf.worker.min.mjs?url"),
    ]).catch((err: unknown) => {
      throw new BuiltInAssetError("The PDF library", err);
    });
    pdfjs.GlobalWorkerOptions.workerSrc = worker.default;
    return pdfjs;
  })();
  return pdfjsModule;
}

/**
 * Loads the library and starts and warms its workers ahead of the first open, as when the start
 * screen is idle, the warm-up's pages laid out and scanned with `scan` as an open's are; a
 * failure here stays quiet and shows again at the open that needs the library.
 */
export function preloadPdfjs(scan?: PageScan): Promise<void> {
  return loadPdfjs().then(
    (pdfjs) => {
      startPdfjsWorker(pdfjs);
      return warmUpPdfjsWorkers(pdfjs, pdfjsPageText, scan);
    },
    () => {},
  );
}

/** Pages whose text is being read at once during an open: the one being scanned and those after it. */
export const TEXT_READS_IN_FLIGHT = 4;

export interface PageTextLayout {
  width: number;
  height: number;
  items: TextItem[];
  unreadText?: UnreadText;
}

/**
 * The page's text runs in percent of the page as displayed, in the library's order: the items of
 * one line joined into runs, then the values of the page's form fields, then the text of its
 * other annotations.
 */
export async function pdfjsPageText(
  page: Pick<PDFPageProxy, "getViewport" | "getTextContent"> &
    Partial<Pick<PDFPageProxy, "getAnnotations" | "commonObjs" | "getOperatorList" | "cleanup">>,
): Promise<PageTextLayout> {
  const viewport = page.getViewport({ scale: 1 });
  const { width, height } = viewport;
  const view = { transform: viewport.transform as unknown as Matrix, width, height };
  // The turn is taken before anything is awaited, so the pages of a document take it in order.
  const turn = takeDrawingTurn(page);
  try {
    const [content, annotations] = await Promise.all([
      page.getTextContent(),
      readAnnotations(page),
    ]);
    const glyphs = await turn.glyphs(content);
    const fieldItems = [
      ...formFieldItems(annotations, view),
      ...annotationTextItems(annotations, view),
    ];
    const items = [...joinLineRuns(pdfjsLinePieces(content, view, glyphs)), ...fieldItems];
    // A form's typed values are read from its fields, whatever the page's own text is.
    const unreadText = fieldItems.length > 0 ? undefined : pageReading(content.items, glyphs);
    return { width, height, items, ...(unreadText && { unreadText }) };
  } finally {
    turn.done();
  }
}

/**
 * The page's annotations; a page whose annotations cannot be read still opens with its text,
 * as it did before field values were scanned.
 */
async function readAnnotations(page: Partial<Pick<PDFPageProxy, "getAnnotations">>) {
  try {
    return page.getAnnotations ? await page.getAnnotations({ intent: "display" }) : [];
  } catch (err) {
    console.warn("Form fields could not be read, page text only:", err);
    return [];
  }
}

/**
 * The page's annotations as its drawing sees them. Without them the page is drawn as the
 * library drew it, with nothing added and nothing named.
 */
async function drawnAnnotationLooks(page: PDFPageProxy): Promise<AnnotationLook[]> {
  try {
    return (await page.getAnnotations({ intent: "display" })) as AnnotationLook[];
  } catch (err) {
    console.warn("Annotations could not be read for drawing:", err);
    return [];
  }
}

/**
 * Destroys a loading task and its document, ignoring any failure. After a failed open the
 * shared worker ends too, unless another document still runs on it.
 */
export function destroyQuietly(task: PDFDocumentLoadingTask, failed = false): void {
  try {
    task.destroy().catch(() => {});
  } catch {
    // Already torn down.
  }
  releasePdfjsTask(task, failed);
}

/**
 * Opens the bytes with pdf.js (no password; the packed CMaps and standard fonts on request). The
 * library detaches the buffer it is given, so callers read the file anew for anything else. A
 * document that fails to open is torn down before the error passes on, so no worker outlives
 * the failure. XFA is enabled only so that the library reports a pure XFA form as one.
 */
export async function openPdfjsDocument(
  pdfjs: Pdfjs,
  file: Blob,
  role: PdfjsWorkerChoice = "documents",
  signal?: AbortSignal,
): Promise<{ task: PDFDocumentLoadingTask; document: PDFDocumentProxy }> {
  const data = new Uint8Array(await untilCancelled(file.arrayBuffer(), signal));
  const params = { data, ...PDFJS_FONT_DATA, enableXfa: true };
  const { task, started } =
    role === "own"
      ? getDocumentOnOwnWorker(pdfjs, params)
      : {
          task: getDocumentOnSharedWorker(pdfjs, params, role),
          started: sharedPdfjsWorker(pdfjs, role).promise,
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

export async function openPdfWithPdfjs(
  file: Blob,
  scanPage: PageScan,
  options: OpenPdfOptions = {},
): Promise<PdfDocument> {
  const release = holdPdfjsWarmUp();
  try {
    return await withinDecodeBudget(file, options, (signal) =>
      openPdfjsPages(file, scanPage, { ...options, signal }),
    );
  } finally {
    release();
  }
}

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
  const counting = file
    .arrayBuffer()
    .then((bytes) => checkDecodeBudget(new Uint8Array(bytes), budget, inner.signal))
    .catch((err: unknown) => {
      if (!(err instanceof PdfTooLargeError)) return;
      overBudget = err;
      inner.abort();
    });
  try {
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

async function openPdfjsPages(
  file: Blob,
  scanPage: PageScan,
  options: OpenPdfOptions,
): Promise<PdfDocument> {
  const { signal, onPage } = options;
  const pdfjs = await untilCancelled(loadPdfjs(), signal);
  const { task, document: pdf } = await openPdfjsDocument(pdfjs, file, "documents", signal);
  const pages: PdfPage[] = [];
  const skipsPicture = picturesLeftOut(file);
  let readers: Awaited<ReturnType<typeof openTextReaders>> | undefined;
  try {
    if (pdf.isPureXfa) throw new XfaFormError();
    const openCopy = () => openPdfjsDocument(pdfjs, file, "text", signal);
    readers = openTextReaders(openCopy, pdf, pdfjsPageText);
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
        if (pageNumber === 1 && (await isXfaPlaceholderPage(pdf, layout))) throw new XfaFormError();
        pages.push({
          pageNumber,
          width: layout.width,
          height: layout.height,
          textItems: layout.items,
          ...(layout.unreadText && { unreadText: layout.unreadText }),
          detectedBoxes: scanPage(layout.items, pageNumber),
          renderPage: async (scale, signal) =>
            renderPdfjsPage(
              pdfjs,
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
    if (signal?.aborted) endIdlePdfjsWorker();
    throw err;
  }
  readers.close();
  const copies = burnCopies(
    (signal) => openRenderCopy(pdfjs, file, pages, skipsPicture, signal),
    file.size <= COPY_AHEAD_MAX_BYTES,
  );
  const opened = closeOnce(pdf.numPages, pages, task);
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

function closeOnce(numPages: number, pages: PdfPage[], task: PDFDocumentLoadingTask): PdfDocument {
  let closed = false;
  return {
    numPages,
    pages,
    engine: "pdfjs",
    close: () => {
      if (closed) return;
      closed = true;
      destroyQuietly(task);
    },
  };
}

/**
 * A second library document of the same bytes whose pages draw the pages already read: each
 * page is drawn once, from nothing, and released after it. pdf.js keeps decoded images, patterns
 * and fonts between renders of a page on both sides of its worker, and a page released and
 * drawn again can come back without some of them (a JPEG 2000 picture drawn on screen was
 * missing from the burn); a document no render has touched has no such state. It runs on a
 * worker of its own, which closing it ends, whatever page it is stuck in.
 */
async function openRenderCopy(
  pdfjs: Pdfjs,
  file: Blob,
  pages: readonly PdfPage[],
  skipsPicture: (pageNumber: number) => Promise<boolean>,
  signal?: AbortSignal,
): Promise<PdfDocument> {
  const { task, document: pdf } = await openPdfjsDocument(pdfjs, file, "own", signal);
  const copies = pages.map((page): PdfPage => ({
    ...page,
    renderPage: async (scale, signal) =>
      renderPdfjsPage(
        pdfjs,
        await untilCancelled(pdf.getPage(page.pageNumber), signal),
        page.width,
        page.height,
        scale,
        signal,
        await untilCancelled(skipsPicture(page.pageNumber), signal),
      ),
  }));
  return closeOnce(pdf.numPages, copies, task);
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
 * Whether a page draws a picture the library leaves out for its declared size, read once from
 * the file when a page is first drawn. A file that cannot be read for it names none.
 */
function picturesLeftOut(file: Blob): (pageNumber: number) => Promise<boolean> {
  let pages: Promise<OversizedImagePages> | null = null;
  return async (pageNumber) => {
    pages ??= file.arrayBuffer().then(
      (bytes) => oversizedImagePages(new Uint8Array(bytes), MAX_PDF_IMAGE_PIXELS),
      () => new Set<number>(),
    );
    const found = await pages;
    return found === "every" || found.has(pageNumber);
  };
}

async function renderPdfjsPage(
  pdfjs: Pdfjs,
  page: PDFPageProxy,
  width: number,
  height: number,
  requested = DEFAULT_RENDER_SCALE,
  signal?: AbortSignal,
  skipsPicture = false,
): Promise<PageCanvas> {
  throwIfCancelled(signal);
  const viewport = page.getViewport({ scale: clampRenderScale(width, height, requested) });
  const canvas = document.createElement("canvas");
  canvas.width = roundHalfUp(viewport.width);
  canvas.height = roundHalfUp(viewport.height);
  const context = canvas.getContext("2d");
  if (!context) throw new Error("Could not get canvas context");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  // Annotations and filled-in form fields are drawn into the raster, as they look on screen;
  // the forms-only mode would leave field values to an HTML layer and out of every burn.
  // A cancelled render stops at its next pause and tells the worker to stop reading the page.
  const watch = watchDrawing(pdfjs.OPS);
  const task = page.render({
    canvas,
    viewport,
    annotationMode: pdfjs.AnnotationMode.ENABLE,
    operationsFilter: watch.see,
  });
  // The annotations are asked for while the page draws, so the worker reads them meanwhile.
  const looks = drawnAnnotationLooks(page);
  const cancel = () => task.cancel();
  signal?.addEventListener("abort", cancel, { once: true });
  const raster: PageCanvas = canvas;
  try {
    await task.promise;
    throwIfCancelled(signal);
    // What the drawing left out is read from its objects before the cleanup lets them go.
    const shortfalls = watch.shortfalls(page.objs, page.commonObjs);
    const annotations = await looks;
    throwIfCancelled(signal);
    const plan = planAnnotations(annotations, watch.drawnAnnotations);
    drawFallbacks(context, viewport.transform, plan.drawings);
    drawNoteIcons(context, viewport.transform, plan.icons);
    const pictureLeftOut = skipsPicture && !shortfalls.includes("image");
    raster.undrawn = [
      ...shortfalls,
      ...(pictureLeftOut ? ["image" as const] : []),
      ...plan.undrawn,
    ];
    // The caller owns the raster now; drop the page's parsed drawing state so an open
    // document does not keep every page ever drawn (it is parsed again if drawn again).
    page.cleanup?.();
  } catch (err) {
    // The caller never sees this canvas, so nobody else would release its pixels.
    [canvas.width, canvas.height] = [0, 0];
    throw signal?.aborted ? new CancelledError() : err;
  } finally {
    signal?.removeEventListener("abort", cancel);
  }
  return raster;
}
