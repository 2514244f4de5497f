// One pdf.js worker serves every document the page opens. It can start (fetched, compiled and
// past the library's handshake) while the start screen waits for a file, so that an open pays
// for none of that, and the burn's re-open of its output shares it with the source document.
// It ends when the studio is reset, or after a failed open that leaves no document on it; the
// next open then starts a fresh one.
import type { PDFDocumentLoadingTask, PDFWorker } from "pdfjs-dist";
import type { Pdfjs } from "./pdfjsEngine";

let shared: PDFWorker | null = null;
/** Loading tasks (open documents, or opens under way) that run on the shared worker. */
const tasks = new Set<PDFDocumentLoadingTask>();

function current(pdfjs: Pdfjs): PDFWorker {
  if (!shared || shared.destroyed) shared = new pdfjs.PDFWorker();
  return shared;
}

/** Starts the shared worker unless it runs already; nothing waits for it. */
export function startPdfjsWorker(pdfjs: Pdfjs): void {
  // A worker that cannot start shows its failure to the open that needs it.
  current(pdfjs).promise.catch(() => {});
}

/** Opens a document on the shared worker; hand the task back with `releasePdfjsTask`. */
export function getDocumentOnSharedWorker(
  pdfjs: Pdfjs,
  params: Omit<Parameters<Pdfjs["getDocument"]>[0] & object, "worker">,
): PDFDocumentLoadingTask {
  const task = pdfjs.getDocument({ ...params, worker: current(pdfjs) });
  tasks.add(task);
  return task;
}

/**
 * Forgets a task whose document was destroyed. After a failure the worker ends as well when no
 * other document runs on it, so nothing the failed file left in it outlives the failure.
 */
export function releasePdfjsTask(task: PDFDocumentLoadingTask, failed: boolean): void {
  if (!tasks.delete(task)) return;
  if (failed) endIdlePdfjsWorker();
}

/** Ends the shared worker when no document runs on it (after every document was closed). */
export function endIdlePdfjsWorker(): void {
  if (tasks.size > 0 || !shared) return;
  shared.destroy();
  shared = null;
}
