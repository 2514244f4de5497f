import { describe, expect, it } from "vitest";
import type { Pdfjs } from "../engine";
import {
  endIdlePdfjsWorker,
  getDocumentOnOwnWorker,
  getDocumentOnSharedWorker,
  releasePdfjsTask,
} from "./worker";

/** Just enough of pdf.js for the worker pool: workers that record being destroyed. */
function fakePdfjs() {
  const workers: { destroyed: boolean; promise: Promise<void>; destroy(): void }[] = [];
  class PDFWorker {
    destroyed = false;
    promise = Promise.resolve();
    constructor() {
      workers.push(this);
    }
    destroy() {
      this.destroyed = true;
    }
  }
  const pdfjs = { PDFWorker, getDocument: () => ({ destroy: async () => {} }) };
  return { pdfjs: pdfjs as unknown as Pdfjs, workers };
}

describe("the shared pdf.js workers", () => {
  it("end after a failed (or cancelled) open even while a warm-up is still queued on them", () => {
    const { pdfjs, workers } = fakePdfjs();
    getDocumentOnSharedWorker(pdfjs, { data: new Uint8Array() }, "documents", false);
    const open = getDocumentOnSharedWorker(pdfjs, { data: new Uint8Array() });
    releasePdfjsTask(open, true);
    expect(workers.map((worker) => worker.destroyed)).toEqual([true]);
  });

  it("stay while a document is open on them", () => {
    const { pdfjs, workers } = fakePdfjs();
    const kept = getDocumentOnSharedWorker(pdfjs, { data: new Uint8Array() });
    const failed = getDocumentOnSharedWorker(pdfjs, { data: new Uint8Array() });
    releasePdfjsTask(failed, true);
    expect(workers.at(-1)!.destroyed).toBe(false);
    releasePdfjsTask(kept, false);
    endIdlePdfjsWorker();
    expect(workers.at(-1)!.destroyed).toBe(true);
  });
});

describe("a worker of its own", () => {
  it("ends with its document, at once, and leaves the shared workers to theirs", () => {
    const { pdfjs, workers } = fakePdfjs();
    const shown = getDocumentOnSharedWorker(pdfjs, { data: new Uint8Array() });
    const copy = getDocumentOnOwnWorker(pdfjs, { data: new Uint8Array() });
    const other = getDocumentOnOwnWorker(pdfjs, { data: new Uint8Array() });
    expect(workers).toHaveLength(3);
    releasePdfjsTask(copy.task, false);
    expect(workers.map((worker) => worker.destroyed)).toEqual([false, true, false]);
    // Another document's own worker keeps no shared worker alive, and a failure ends only its own.
    releasePdfjsTask(other.task, true);
    expect(workers.map((worker) => worker.destroyed)).toEqual([false, true, true]);
    releasePdfjsTask(shown, false);
    endIdlePdfjsWorker();
    expect(workers[0].destroyed).toBe(true);
  });
});
