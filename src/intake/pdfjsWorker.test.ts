import { describe, expect, it } from "vitest";
import type { Pdfjs } from "./pdfjsEngine";
import { endIdlePdfjsWorker, getDocumentOnSharedWorker, releasePdfjsTask } from "./pdfjsWorker";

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
