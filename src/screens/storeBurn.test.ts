// The burn wired into the real studio store, with fakes behind the writers.
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PdfDocument } from "../intake/types";
import { createStudioStore } from "../studio/store";
import { fakePdf, makeBox, storeServices } from "../studio/store/fakes.testing";
import { createStoreBurnRunner } from "./storeBurn";

const doc = {
  type: "pdf" as const,
  file: new File(["%PDF"], "statement.pdf"),
  name: "statement.pdf",
  sizeBytes: 4,
  totalPages: 1,
  originalSha256: "0".repeat(64),
};

const unusedInPdfBurn = () => {
  throw new Error("a PDF burn does not call this");
};

function setup(gate?: Promise<void>) {
  const log: string[] = [];
  const burned: PdfDocument[] = [];
  let urls = 0;
  const runner = createStoreBurnRunner({
    burnPdf: async () => new Blob(["%PDF-burned"], { type: "application/pdf" }),
    reachInk: (boxes) => boxes,
    pageEncoders: {
      warm: async () => {},
      endWarm: () => {},
      lease: () => ({ encoder: null, release: () => {} }),
    },
    openPdf: async () => {
      const made = fakePdf(`burned-${burned.length + 1}`, log, [
        {
          pageNumber: 1,
          width: 612,
          height: 792,
          detectedBoxes: [],
          textItems: [],
          renderPage: vi.fn(),
        },
      ]);
      burned.push(made);
      return made;
    },
    digest: async () => (await gate, "f".repeat(64)),
    createObjectUrl: () => `blob:${++urls}`,
    revokeObjectUrl: (url) => log.push(`revoke ${url}`),
    now: () => new Date(),
    burnImage: unusedInPdfBurn,
    decodeImage: unusedInPdfBurn,
    sanitizeExifChunk: unusedInPdfBurn,
    injectExifChunk: unusedInPdfBurn,
  });
  const store = createStudioStore(storeServices({ storage: null, burn: runner }));
  const engine = fakePdf("engine", log);
  store.setState({
    ...store.getState(),
    doc,
    engineDocument: engine,
    openDocuments: [engine],
    boxes: [makeBox("a"), makeBox("b", { active: false })],
    selectedBoxId: "a",
  });
  return { store, engine, burned, log };
}

afterEach(() => vi.restoreAllMocks());

describe("burn in the studio store", () => {
  it("installs the burned document and the result at once", async () => {
    const { store, engine, burned } = setup();
    const result = await store.operations.burnRedactions({ firmName: "Acme" });
    const state = store.getState();
    expect(result).not.toBeNull();
    expect(state).toMatchObject({
      isBurned: true,
      burnedBlob: result!.blob,
      sanitizedResult: result,
      selectedBoxId: null,
      burnedDocument: burned[0],
      openDocuments: [engine, burned[0]],
      pdfPages: burned[0].pages,
      isProcessing: false,
      progressText: "",
    });
    expect(result!.totalBoxesApplied).toBe(1);
  });

  it("replaces the earlier burned document in the open list and closes it", async () => {
    const { store, engine, burned, log } = setup();
    await store.operations.burnRedactions();
    await store.operations.burnRedactions();
    expect(store.getState().openDocuments).toEqual([engine, burned[1]]);
    expect(log).toEqual(["revoke blob:1", "close burned-1"]);
  });

  it("leaves a burn that an edit overtook uncounted", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    let release!: () => void;
    const { store, burned, log } = setup(new Promise<void>((resolve) => (release = resolve)));
    const pending = store.operations.burnRedactions();
    await Promise.resolve();
    store.operations.toggleBoxActive("b");
    release();
    expect(await pending).toBeNull();
    expect(store.getState()).toMatchObject({
      isBurned: false,
      sanitizedResult: null,
      isProcessing: false,
    });
    expect(log).toContain("close burned-1");
    expect(store.getState().openDocuments).not.toContain(burned[0]);
  });

  it("Cancel keeps the document and its boxes as they were and installs nothing", async () => {
    const { store } = setup(new Promise<void>(() => {}));
    const before = store.getState();
    const pending = store.operations.runBurn();
    expect(store.getState().isProcessing).toBe(true);
    store.operations.cancelBurn();
    expect(await pending).toEqual({ status: "cancelled" });
    const after = store.getState();
    expect(after).toMatchObject({ isProcessing: false, progressText: "", isBurned: false });
    expect(after.sanitizedResult).toBeNull();
    expect(after.doc).toBe(before.doc);
    expect(after.boxes).toBe(before.boxes);
    expect(after.pdfPages).toBe(before.pdfPages);
    expect(after.selectedBoxId).toBe("a");
  });

  it("New File during a burn calls it off quietly; nothing of it arrives later", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    let release!: () => void;
    const { store, burned, log } = setup(new Promise<void>((resolve) => (release = resolve)));
    const pending = store.operations.runBurn();
    await vi.waitFor(() => expect(burned).toHaveLength(1));
    store.operations.resetStudio();
    expect(store.getState()).toMatchObject({ doc: null, isProcessing: false });
    release();
    expect(await pending).toEqual({ status: "cancelled" });
    expect(store.getState()).toMatchObject({ doc: null, sanitizedResult: null, isBurned: false });
    expect(store.getState().openDocuments).toEqual([]);
    expect(log).toContain("close burned-1");
    expect(error).not.toHaveBeenCalled();
  });

  it("an edit during the burn ends it as stale, not as a failure", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    let release!: () => void;
    const { store } = setup(new Promise<void>((resolve) => (release = resolve)));
    const pending = store.operations.runBurn();
    store.operations.toggleBoxActive("b");
    release();
    expect(await pending).toEqual({ status: "stale" });
    expect(warn).toHaveBeenCalled();
    expect(error).not.toHaveBeenCalled();
  });
});
