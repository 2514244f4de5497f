// Reading a page's text is the slow part of an open, and pdf.js does it in its worker, one page
// at a time. A long document is therefore opened a second time, on the second shared worker,
// for its text only: the two workers read alternate pages at the same time. The pages that the
// studio keeps (and draws) all come from the first document; the second one is destroyed as
// soon as the open has read the last page. Each page's text is what either worker reads from
// the same bytes, so the result is the same whichever worker read it.
import type { PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import type { PageText, PageTextLayout } from "../types";
import type { WorkerPool } from "./worker";

/** Documents shorter than this are read by one worker: a second open would cost more than it saves. */
export const TEXT_HELPER_MIN_PAGES = 16;

export interface TextReaders {
  /**
   * The text of page `pageNumber`; `keptPage` gives that page of the kept document, asked for
   * only where the kept document reads it.
   */
  read(pageNumber: number, keptPage: () => Promise<PDFPageProxy>): Promise<PageTextLayout>;
  /** Destroys the helper's document; the kept document is the caller's. */
  close(): void;
}

/** A second copy of the document, opened on the helper worker the same way as the first. */
export type OpenCopy = () => Promise<{ task: PDFDocumentLoadingTask; document: PDFDocumentProxy }>;

/** Destroys the helper's document and hands its task back to the workers. */
type EndHelper = (task: PDFDocumentLoadingTask) => void;

async function openHelper(openCopy: OpenCopy, numPages: number, endHelper: EndHelper) {
  try {
    const { task, document } = await openCopy();
    if (document.numPages === numPages) return { task, helper: document };
    endHelper(task);
  } catch {
    // The open tore its task down; the main document reads every page.
  }
  return null;
}

/**
 * Readers for the text of `pdf`: one worker for a short document, two for a long one, the
 * second reading a copy that `openCopy` opens with the same options as the first. The copy opens
 * while the kept document reads the first page; the pages the copy reads wait for it. A helper
 * that cannot open the file, or fails on a page, leaves that page to the kept document, so an
 * error the caller sees is the kept document's own.
 */
export function openTextReaders(
  openCopy: OpenCopy,
  pdf: PDFDocumentProxy,
  pageText: PageText,
  workers: Pick<WorkerPool, "release">,
): TextReaders {
  if (pdf.numPages < TEXT_HELPER_MIN_PAGES) {
    return { read: async (_n, keptPage) => pageText(await keptPage()), close: () => {} };
  }
  const endHelper: EndHelper = (helperTask) => {
    helperTask.destroy().catch(() => {});
    workers.release(helperTask, false);
  };
  let closed = false;
  let task: PDFDocumentLoadingTask | null = null;
  const opening = openHelper(openCopy, pdf.numPages, endHelper).then((opened) => {
    if (!opened) return null;
    if (closed) {
      endHelper(opened.task);
      return null;
    }
    task = opened.task;
    return opened.helper;
  });
  return {
    async read(pageNumber, keptPage) {
      if (pageNumber % 2 === 1) return pageText(await keptPage());
      const helper = await opening;
      if (!helper || !task) return pageText(await keptPage());
      try {
        const helperPage = await helper.getPage(pageNumber);
        const layout = await pageText(helperPage);
        helperPage.cleanup();
        return layout;
      } catch {
        return pageText(await keptPage());
      }
    },
    close() {
      closed = true;
      if (task) endHelper(task);
      task = null;
    },
  };
}
