// A worker that has just started has compiled almost none of the library's parser, and the page
// has run none of the code that lays out and scans a page's text: the first document read pays
// for both, page after page, at a half or a third of the speed of the next. So while the start
// screen is idle, both workers read a short statement written the way real files are (see
// warmUpStatement), and the page lays out and scans every page it reads, as an open does. A
// file chosen meanwhile stops the warm-up at its next page.
import type { PDFPageProxy } from "pdfjs-dist";
import type { PageScan } from "../../types";
import type { PageText, Pdfjs } from "../types";
import { warmUpPdf } from "./warmUpStatement";
import type { PdfjsWorkerRole, WorkerPool } from "./worker";

/** As an open's, less the font data files, which the warm-up's fonts never ask for. */
const WARM_UP_OPTIONS = { useSystemFonts: false, useWorkerFetch: false } as const;

export interface WarmUp {
  /**
   * Holds warm-ups off for an open, from now until the returned release: a warm-up under way
   * stops after the page it is reading, so that the open has the workers to itself.
   */
  hold(): () => void;
  /**
   * Reads the warm-up statement on both shared workers, each page laid out with `pageText` and
   * scanned with `scan`, unless an open is under way or these workers were warmed before; never
   * rejects.
   */
  run(pdfjs: Pdfjs, pageText: PageText, scan?: PageScan): Promise<void>;
}

/** The warm-up of the workers in `workers`. */
export function createWarmUp(workers: WorkerPool): WarmUp {
  /** Opens under way: while there is one, no warm-up starts and one under way stops. */
  let opensUnderWay = 0;
  /** Workers a warm-up has run on (or is running on): each is warmed once. */
  const warmed = new WeakSet<object>();

  /** Reads the pages of `role`'s half (odd pages on the documents worker), one after another. */
  async function warmUp(
    pdfjs: Pdfjs,
    data: Uint8Array,
    role: PdfjsWorkerRole,
    read: (page: PDFPageProxy, pageNumber: number) => Promise<void>,
  ) {
    const task = workers.openShared(pdfjs, { data, ...WARM_UP_OPTIONS }, role, false);
    try {
      const document = await task.promise;
      for (let n = role === "documents" ? 1 : 2; n <= document.numPages; n += 2) {
        if (opensUnderWay > 0) return;
        const page = await document.getPage(n);
        await read(page, n);
        page.cleanup();
      }
    } finally {
      task.destroy().catch(() => {});
      workers.release(task, false);
    }
  }

  return {
    hold() {
      opensUnderWay++;
      let held = true;
      return () => {
        if (held) opensUnderWay--;
        held = false;
      };
    },
    async run(pdfjs, pageText, scan) {
      const pair = [workers.shared(pdfjs, "documents"), workers.shared(pdfjs, "text")];
      if (opensUnderWay > 0 || pair.every((worker) => warmed.has(worker))) return;
      for (const worker of pair) warmed.add(worker);
      try {
        const bytes = await warmUpPdf();
        const read = async (page: PDFPageProxy, pageNumber: number) => {
          const layout = await pageText(page);
          scan?.(layout.items, pageNumber);
        };
        // The library takes the buffer it is given, so each worker gets its own copy.
        await Promise.all([
          warmUp(pdfjs, bytes.slice(), "documents", read),
          warmUp(pdfjs, bytes, "text", read),
        ]);
      } catch {
        // A warm-up that fails costs the first open its time, nothing else.
      }
    },
  };
}
