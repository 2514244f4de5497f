// One open of a file: the library's copy of it opened, every page's text read and scanned in
// page order, the pages drawn on request from that copy, and each burn handed a copy of its own.
import type { PDFDocumentLoadingTask, PDFDocumentProxy } from "pdfjs-dist";
import { throwIfCancelled, untilCancelled } from "../../foundation/abort";
import type { OpenPdfOptions, PageScan, PdfDocument, PdfPage } from "../types";
import { readPictures, type PictureReading } from "./document/oversizedImages";
import { isXfaPlaceholder, XfaFormError } from "./document/xfaForm";
import { drawPage } from "./drawing/pageDraw";
import { burnCopies, COPY_AHEAD_MAX_BYTES, type BurnCopies } from "./runtime/burnCopies";
import type { LibraryDocuments, OpenedDocument } from "./runtime/libraryDocuments";
import { consumeInOrder } from "./runtime/orderedPrefetch";
import { openTextReaders, type TextReaders } from "./runtime/textReaders";
import { MAX_PDF_IMAGE_PIXELS, type PdfjsWorkerChoice, type WorkerPool } from "./runtime/worker";
import { readPageText } from "./text/pageText";
import type { PageTextLayout, Pdfjs } from "./types";

/** Pages whose text is being read at once during an open: the one being scanned and those after it. */
export const TEXT_READS_IN_FLIGHT = 4;

/** What an open uses of its engine: the library, and the documents on the engine's workers. */
export interface EngineParts {
  library(): Promise<Pdfjs>;
  documents: LibraryDocuments;
  workers: WorkerPool;
}

/** Whether a page draws a picture that the library's copy of the file leaves out. */
type SkipsPicture = (pageNumber: number) => Promise<boolean>;

/** A page's render, from a document's own page at the size its text was laid out at. */
type PageDrawing = (
  pageNumber: number,
  size: { width: number; height: number },
) => PdfPage["renderPage"];

export async function openFile(
  engine: EngineParts,
  file: Blob,
  scanPage: PageScan,
  options: OpenPdfOptions,
): Promise<PdfDocument> {
  const { signal } = options;
  const { documents, workers } = engine;
  // The pictures are read while the library loads: its copy of the file must leave out
  // unread what it would decode past its limit.
  const pictures = picturesOf(file, signal);
  const pdfjs = await untilCancelled(engine.library(), signal);
  const { patches, leavesOut: skipsPicture } = await untilCancelled(pictures, signal);
  // Every document of the open is the library's copy of the same bytes.
  const openOn = (role: PdfjsWorkerChoice, signal?: AbortSignal) =>
    documents.open(pdfjs, file, role, signal, patches);
  const { task, document: pdf } = await openOn("documents", signal);
  let pages: PdfPage[];
  let text: TextReaders | undefined;
  try {
    if (pdf.isPureXfa) throw new XfaFormError();
    text = openTextReaders(() => openOn("text", signal), pdf, readPageText, workers);
    pages = await scanPages(pdf, text, scanPage, pageDrawing(pdf, skipsPicture), options);
  } catch (err) {
    text?.close();
    documents.destroy(task, true);
    // Destroying the tasks leaves the shared workers running whatever they were stuck in; with
    // no document left on them they end too, and the next open starts fresh ones.
    if (signal?.aborted) workers.endIdle();
    throw err;
  }
  text.close();
  const copies = burnCopies(
    (signal) => openRenderCopy(openOn("own", signal), pages, skipsPicture, documents.destroy),
    file.size <= COPY_AHEAD_MAX_BYTES,
  );
  return withBurnCopies(closeOnce(pdf.numPages, pages, task, documents.destroy), copies);
}

/**
 * The pages of `pdf`, scanned and kept strictly in order while the next few pages' text is read.
 * A page of the kept document is asked for when it reads the page's text or draws it.
 */
async function scanPages(
  pdf: PDFDocumentProxy,
  text: TextReaders,
  scanPage: PageScan,
  drawing: PageDrawing,
  { signal, onPage }: OpenPdfOptions,
): Promise<PdfPage[]> {
  const pages: PdfPage[] = [];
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
        renderPage: drawing(pageNumber, layout),
      });
      if (pageNumber < total) onPage?.(pageNumber + 1, total);
    },
  );
  await untilCancelled(scanning, signal);
  return pages;
}

/** Each page drawn from `pdf`'s own page, asked for anew at every render. */
function pageDrawing(pdf: PDFDocumentProxy, skipsPicture: SkipsPicture): PageDrawing {
  return (pageNumber, size) => async (scale, signal) =>
    drawPage(
      await untilCancelled(pdf.getPage(pageNumber), signal),
      size.width,
      size.height,
      scale,
      signal,
      await untilCancelled(skipsPicture(pageNumber), signal),
    );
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
  opening: Promise<OpenedDocument>,
  pages: readonly PdfPage[],
  skipsPicture: SkipsPicture,
  destroy: (task: PDFDocumentLoadingTask) => void,
): Promise<PdfDocument> {
  const { task, document: pdf } = await opening;
  const drawing = pageDrawing(pdf, skipsPicture);
  const copies = pages.map((page): PdfPage => ({
    ...page,
    renderPage: drawing(page.pageNumber, page),
  }));
  return closeOnce(pdf.numPages, copies, task, destroy);
}

/** The document with its burns' copies, which close with it. */
function withBurnCopies(opened: PdfDocument, copies: BurnCopies): PdfDocument {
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
