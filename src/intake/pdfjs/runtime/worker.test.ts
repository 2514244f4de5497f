import { describe, expect, it } from "vitest";
import type { Pdfjs } from "../types";
import { createWorkerPool } from "./worker";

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
  return { pdfjs: pdfjs as unknown as Pdfjs, workers, pool: createWorkerPool() };
}

describe("the shared pdf.js workers", () => {
  it("end after a failed (or cancelled) open even while a warm-up is still queued on them", () => {
    const { pdfjs, workers, pool } = fakePdfjs();
    pool.openShared(pdfjs, { data: new Uint8Array() }, "documents", false);
    const open = pool.openShared(pdfjs, { data: new Uint8Array() });
    pool.release(open, true);
    expect(workers.map((worker) => worker.destroyed)).toEqual([true]);
  });

  it("stay while a document is open on them", () => {
    const { pdfjs, workers, pool } = fakePdfjs();
    const kept = pool.openShared(pdfjs, { data: new Uint8Array() });
    const failed = pool.openShared(pdfjs, { data: new Uint8Array() });
    pool.release(failed, true);
    expect(workers.at(-1)!.destroyed).toBe(false);
    pool.release(kept, false);
    pool.endIdle();
    expect(workers.at(-1)!.destroyed).toBe(true);
  });
});

describe("a worker of its own", () => {
  it("ends with its document, at once, and leaves the shared workers to theirs", () => {
    const { pdfjs, workers, pool } = fakePdfjs();
    const shown = pool.openShared(pdfjs, { data: new Uint8Array() });
    const copy = pool.openOwn(pdfjs, { data: new Uint8Array() });
    const other = pool.openOwn(pdfjs, { data: new Uint8Array() });
    expect(workers).toHaveLength(3);
    pool.release(copy.task, false);
    expect(workers.map((worker) => worker.destroyed)).toEqual([false, true, false]);
    // Another document's own worker keeps no shared worker alive, and a failure ends only its own.
    pool.release(other.task, true);
    expect(workers.map((worker) => worker.destroyed)).toEqual([false, true, true]);
    pool.release(shown, false);
    pool.endIdle();
    expect(workers[0].destroyed).toBe(true);
  });
});
