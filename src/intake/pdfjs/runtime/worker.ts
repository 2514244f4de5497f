// The page keeps two pdf.js workers for all its documents. They can start (fetched, compiled and
// past the library's handshake) while the start screen waits for a file, so that an open pays
// for none of that, and the burn's re-open of its output shares them with the source document.
// The first holds every open document; the second only helps read a long document's text at
// open (see pdfjsTextReaders). They end when the studio is reset, or after a failed open that
// leaves no document on them; the next open then starts fresh ones. A burn's copy runs on a
// worker of its own, ended with the copy: a page that keeps it busy for minutes is dropped with
// it on Cancel, and neither the document in the studio nor the next file waits behind it.
import type { PDFDocumentLoadingTask, PDFWorker } from "pdfjs-dist";
import { MAX_DECODE_PIXELS } from "../../canvasLimits";
import type { Pdfjs } from "../engine";

/**
 * The most pixels an image in a PDF may declare to be decoded at all, the limit past which a photo
 * is refused too: a page is drawn at most 16 million pixels large, so a picture past this only
 * costs the worker its memory and minutes (a megabyte of Flate can declare 100000 × 100000). The
 * library leaves such an image out of the drawing, before it decodes a byte of it.
 */
export const MAX_PDF_IMAGE_PIXELS = MAX_DECODE_PIXELS;

/** The worker that holds documents, and the one that helps read text. */
export type PdfjsWorkerRole = "documents" | "text";

/** Where a document is opened: on a shared worker, or on one of its own ("own"). */
export type PdfjsWorkerChoice = PdfjsWorkerRole | "own";

const shared: Record<PdfjsWorkerRole, PDFWorker | null> = { documents: null, text: null };
/** Loading tasks (open documents, or opens under way) that run on a shared worker. */
const tasks = new Set<PDFDocumentLoadingTask>();
/** The workers of their own, each by the one task it runs. */
const ownWorkers = new Map<PDFDocumentLoadingTask, PDFWorker>();

/** The shared worker of `role`, started if it is not running. */
export function sharedPdfjsWorker(pdfjs: Pdfjs, role: PdfjsWorkerRole): PDFWorker {
  const worker = shared[role];
  if (worker && !worker.destroyed) return worker;
  return (shared[role] = new pdfjs.PDFWorker());
}

/** Starts the shared workers unless they run already; nothing waits for them. */
export function startPdfjsWorker(pdfjs: Pdfjs): void {
  // A worker that cannot start shows its failure to the open that needs it.
  sharedPdfjsWorker(pdfjs, "documents").promise.catch(() => {});
  sharedPdfjsWorker(pdfjs, "text").promise.catch(() => {});
}

/**
 * Opens a document on a shared worker; hand the task back with `releasePdfjsTask`. A task that
 * does not `holdsWorker` (the warm-up's) never keeps a worker from ending: queued behind a
 * cancelled open that is stuck in the worker, it would otherwise keep that worker alive and
 * stuck for every later open.
 */
export function getDocumentOnSharedWorker(
  pdfjs: Pdfjs,
  params: Omit<Parameters<Pdfjs["getDocument"]>[0] & object, "worker">,
  role: PdfjsWorkerRole = "documents",
  holdsWorker = true,
): PDFDocumentLoadingTask {
  const task = pdfjs.getDocument({
    maxImageSize: MAX_PDF_IMAGE_PIXELS,
    ...params,
    worker: sharedPdfjsWorker(pdfjs, role),
  });
  if (holdsWorker) tasks.add(task);
  return task;
}

/**
 * Opens a document on a worker of its own, which ends with `releasePdfjsTask`: at once, whatever
 * it is busy with (the library's own teardown waits for the worker to answer, which a worker
 * stuck in a page never does). `started` settles as the worker starts or fails to.
 */
export function getDocumentOnOwnWorker(
  pdfjs: Pdfjs,
  params: Omit<Parameters<Pdfjs["getDocument"]>[0] & object, "worker">,
): { task: PDFDocumentLoadingTask; started: Promise<void> } {
  const worker = new pdfjs.PDFWorker();
  const task = pdfjs.getDocument({ maxImageSize: MAX_PDF_IMAGE_PIXELS, ...params, worker });
  ownWorkers.set(task, worker);
  return { task, started: worker.promise };
}

/**
 * Forgets a task whose document was destroyed, and ends its worker if it had one of its own.
 * After a failure the shared workers end as well when no other document runs on them, so
 * nothing the failed file left in them outlives the failure.
 */
export function releasePdfjsTask(task: PDFDocumentLoadingTask, failed: boolean): void {
  const own = ownWorkers.get(task);
  if (own) {
    ownWorkers.delete(task);
    own.destroy();
    return;
  }
  if (!tasks.delete(task)) return;
  if (failed) endIdlePdfjsWorker();
}

/** Ends the shared workers when no document runs on them (after every document was closed). */
export function endIdlePdfjsWorker(): void {
  if (tasks.size > 0) return;
  for (const role of ["documents", "text"] as const) {
    shared[role]?.destroy();
    shared[role] = null;
  }
}
