// The library's documents on an engine's workers: a file's bytes opened with pdf.js, and every
// document torn down so that its worker is handed back, whatever state the open ended in.
import type { PDFDocumentLoadingTask, PDFDocumentProxy } from "pdfjs-dist";
import { untilCancelled } from "../../../foundation/abort";
import { BuiltInAssetError } from "../../builtInAsset";
import { patched, type BytePatch } from "../document/oversizedImages";
import type { Pdfjs } from "../types";
import { PDFJS_FONT_DATA } from "./fontData";
import type { PdfjsWorkerChoice, WorkerPool } from "./worker";

export interface OpenedDocument {
  task: PDFDocumentLoadingTask;
  document: PDFDocumentProxy;
}

export interface LibraryDocuments {
  /**
   * Opens the bytes with pdf.js (no password; the packed CMaps and standard fonts on request).
   * The library detaches the buffer it is given, so callers read the file anew for anything
   * else. A document that fails to open is torn down before the error passes on, so no worker
   * outlives the failure. XFA is enabled only so that the library reports a pure XFA form as one.
   * The `patches` are written over the library's copy of the bytes.
   */
  open(
    pdfjs: Pdfjs,
    file: Blob,
    role?: PdfjsWorkerChoice,
    signal?: AbortSignal,
    patches?: readonly BytePatch[],
  ): Promise<OpenedDocument>;
  /**
   * Destroys a loading task and its document, ignoring any failure. After a failed open the
   * shared worker ends too, unless another document still runs on it.
   */
  destroy(task: PDFDocumentLoadingTask, failed?: boolean): void;
}

export function libraryDocuments(workers: WorkerPool): LibraryDocuments {
  function destroy(task: PDFDocumentLoadingTask, failed = false): void {
    try {
      task.destroy().catch(() => {});
    } catch {
      // Already torn down.
    }
    workers.release(task, failed);
  }

  async function open(
    pdfjs: Pdfjs,
    file: Blob,
    role: PdfjsWorkerChoice = "documents",
    signal?: AbortSignal,
    patches: readonly BytePatch[] = [],
  ): Promise<OpenedDocument> {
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
    const cancel = () => destroy(task, true);
    signal?.addEventListener("abort", cancel, { once: true });
    try {
      return { task, document: await untilCancelled(task.promise, signal) };
    } catch (err) {
      destroy(task, true);
      throw workerFailed && !signal?.aborted
        ? new BuiltInAssetError("The PDF library's worker", err)
        : err;
    } finally {
      signal?.removeEventListener("abort", cancel);
    }
  }

  return { open, destroy };
}
