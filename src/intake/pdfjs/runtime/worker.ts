// An engine keeps two pdf.js workers for all its documents. They can start (fetched, compiled and
// past the library's handshake) while the start screen waits for a file, so that an open pays
// for none of that, and the burn's re-open of its output shares them with the source document.
// The first holds every open document; the second only helps read a long document's text at
// open (see textReaders). They end when the studio is reset, or after a failed open that
// leaves no document on them; the next open then starts fresh ones. A burn's copy runs on a
// worker of its own, ended with the copy: a page that keeps it busy for minutes is dropped with
// it on Cancel, and neither the document in the studio nor the next file waits behind it.
import type { PDFDocumentLoadingTask, PDFWorker } from "pdfjs-dist";
import { MAX_DECODE_PIXELS } from "../../canvasLimits";
import type { Pdfjs } from "../types";

/**
 * The most pixels an image in a PDF may declare to be decoded at all, the limit past which a photo
 * is refused too: a page is drawn at most 16 million pixels large, so a picture past this only
 * costs the worker its memory and minutes (a megabyte of Flate can declare 100000 × 100000). The
 * library leaves such an image out of the drawing, before it decodes a byte of it. It checks the
 * image dictionary's size only, and no option of it bounds the size a JPEG or JBIG2 codestream
 * gives itself (a JPEG 2000 one it decodes at a reduced resolution): the engine's copy of the
 * file gives such a picture no width (see document/oversizedImages).
 */
export const MAX_PDF_IMAGE_PIXELS = MAX_DECODE_PIXELS;

/** The worker that holds documents, and the one that helps read text. */
export type PdfjsWorkerRole = "documents" | "text";

/** Where a document is opened: on a shared worker, or on one of its own ("own"). */
export type PdfjsWorkerChoice = PdfjsWorkerRole | "own";

type DocumentParams = Omit<Parameters<Pdfjs["getDocument"]>[0] & object, "worker">;

/** The page's pdf.js workers and the loading tasks that run on them. */
export interface WorkerPool {
  /** The shared worker of `role`, started if it is not running. */
  shared(pdfjs: Pdfjs, role: PdfjsWorkerRole): PDFWorker;
  /** Starts the shared workers unless they run already; nothing waits for them. */
  start(pdfjs: Pdfjs): void;
  /**
   * Opens a document on a shared worker; hand the task back with `release`. A task that does not
   * `holdsWorker` (the warm-up's) never keeps a worker from ending: queued behind a cancelled
   * open that is stuck in the worker, it would otherwise keep that worker alive and stuck for
   * every later open.
   */
  openShared(
    pdfjs: Pdfjs,
    params: DocumentParams,
    role?: PdfjsWorkerRole,
    holdsWorker?: boolean,
  ): PDFDocumentLoadingTask;
  /**
   * Opens a document on a worker of its own, which ends with `release`: at once, whatever it is
   * busy with (the library's own teardown waits for the worker to answer, which a worker stuck
   * in a page never does). `started` settles as the worker starts or fails to.
   */
  openOwn(
    pdfjs: Pdfjs,
    params: DocumentParams,
  ): { task: PDFDocumentLoadingTask; started: Promise<void> };
  /**
   * Forgets a task whose document was destroyed, and ends its worker if it had one of its own.
   * After a failure the shared workers end as well when no other document runs on them, so
   * nothing the failed file left in them outlives the failure.
   */
  release(task: PDFDocumentLoadingTask, failed: boolean): void;
  /** Ends the shared workers when no document runs on them (after every document was closed). */
  endIdle(): void;
}

export function createWorkerPool(): WorkerPool {
  const shared: Record<PdfjsWorkerRole, PDFWorker | null> = { documents: null, text: null };
  /** Loading tasks (open documents, or opens under way) that run on a shared worker. */
  const tasks = new Set<PDFDocumentLoadingTask>();
  /** The workers of their own, each by the one task it runs. */
  const ownWorkers = new Map<PDFDocumentLoadingTask, PDFWorker>();

  const pool: WorkerPool = {
    shared(pdfjs, role) {
      const worker = shared[role];
      if (worker && !worker.destroyed) return worker;
      return (shared[role] = new pdfjs.PDFWorker());
    },
    start(pdfjs) {
      // A worker that cannot start shows its failure to the open that needs it.
      pool.shared(pdfjs, "documents").promise.catch(() => {});
      pool.shared(pdfjs, "text").promise.catch(() => {});
    },
    openShared(pdfjs, params, role = "documents", holdsWorker = true) {
      const task = pdfjs.getDocument({
        maxImageSize: MAX_PDF_IMAGE_PIXELS,
        ...params,
        worker: pool.shared(pdfjs, role),
      });
      if (holdsWorker) tasks.add(task);
      return task;
    },
    openOwn(pdfjs, params) {
      const worker = new pdfjs.PDFWorker();
      const task = pdfjs.getDocument({ maxImageSize: MAX_PDF_IMAGE_PIXELS, ...params, worker });
      ownWorkers.set(task, worker);
      return { task, started: worker.promise };
    },
    release(task, failed) {
      const own = ownWorkers.get(task);
      if (own) {
        ownWorkers.delete(task);
        own.destroy();
        return;
      }
      if (!tasks.delete(task)) return;
      if (failed) pool.endIdle();
    },
    endIdle() {
      if (tasks.size > 0) return;
      for (const role of ["documents", "text"] as const) {
        shared[role]?.destroy();
        shared[role] = null;
      }
    },
  };
  return pool;
}
