// Reading a page's text is the slow part of an open, and pdf.js does it in its worker, one page
// at a time. A long document is therefore opened a second time, on the second shared worker,
// for its text only: the two workers read alternate pages at the same time. The pages that the
// studio keeps (and draws) all come from the first document; the second one is destroyed as
// soon as the open has read the last page. Each page's text is what either worker reads from
// the same bytes, so the result is the same whichever worker read it.
import type { PDFDocumentLoadingTask, PDFDocumentProxy, PDFPageProxy } from "pdfjs-dist";
import type { PageTextLayout, Pdfjs } from "./pdfjsEngine";
import { getDocumentOnSharedWorker, releasePdfjsTask } from "./pdfjsWorker";

/** Documents shorter than this are read by one worker: a second open would cost more than it saves. */
export const TEXT_HELPER_MIN_PAGES = 16;

export interface TextReaders {
  /** The text of page `pageNumber`, whose page of the kept document is `page`. */
  read(pageNumber: number, page: PDFPageProxy): Promise<PageTextLayout>;
  /** Destroys the helper's document; the kept document is the caller's. */
  close(): void;
}

type PageText = (page: PDFPageProxy) => Promise<PageTextLayout>;

async function openHelper(pdfjs: Pdfjs, file: Blob, numPages: number) {
  const task = getDocumentOnSharedWorker(
    pdfjs,
    { data: new Uint8Array(await file.arrayBuffer()) },
    "text",
  );
  try {
    const helper = await task.promise;
    if (helper.numPages !== numPages) throw new Error("the helper sees another document");
    return { task, helper };
  } catch {
    task.destroy().catch(() => {});
    releasePdfjsTask(task, false);
    return null;
  }
}

/**
 * Readers for the text of `pdf`, opened from `file`: one worker for a short document, two for
 * a long one. A helper that cannot open the file, or fails on a page, leaves that page to the
 * kept document, so an error the caller sees is the kept document's own.
 */
export async function openTextReaders(
  pdfjs: Pdfjs,
  file: Blob,
  pdf: PDFDocumentProxy,
  pageText: PageText,
): Promise<TextReaders> {
  const alone: TextReaders = { read: (_n, page) => pageText(page), close: () => {} };
  if (pdf.numPages < TEXT_HELPER_MIN_PAGES) return alone;
  const opened = await openHelper(pdfjs, file, pdf.numPages);
  if (!opened) return alone;
  const { helper } = opened;
  let task: PDFDocumentLoadingTask | null = opened.task;
  return {
    async read(pageNumber, page) {
      if (pageNumber % 2 === 1 || !task) return pageText(page);
      try {
        const helperPage = await helper.getPage(pageNumber);
        const layout = await pageText(helperPage);
        helperPage.cleanup();
        return layout;
      } catch {
        return pageText(page);
      }
    },
    close() {
      if (!task) return;
      task.destroy().catch(() => {});
      releasePdfjsTask(task, false);
      task = null;
    },
  };
}
