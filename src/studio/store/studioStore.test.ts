import { afterEach, describe, expect, it, vi } from "vitest";
import { createStudioStore, studioStoreObject, type StudioServices } from "./studioStore";
import { fakePdf, makeBox, storeServices } from "./fakes.testing";

function memoryStorage(initial: Record<string, string> = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
  };
}

function makeStore(extra: Partial<StudioServices> = {}) {
  const revoked: string[] = [];
  const store = createStudioStore(
    storeServices({
      storage: memoryStorage(),
      revokeObjectURL: (url) => revoked.push(url),
      ...extra,
    }),
  );
  return { store, revoked };
}

afterEach(() => vi.restoreAllMocks());

describe("the store object", () => {
  it("hands out the view's initial values, the history flags and the operations, never a resource", () => {
    const { store } = makeStore();
    const object = studioStoreObject(store.getView(), store.operations);
    for (const hidden of ["openDocuments", "engineDocument", "burnedDocument", "cleanPhoto"]) {
      expect(object).not.toHaveProperty(hidden);
    }
    expect(object.setZoom).toBe(store.operations.setZoom);
    expect(object).toMatchObject({
      doc: null,
      pdfPages: [],
      currentPage: 1,
      photoImageElement: null,
      photoBlob: null,
      boxes: [],
      selectedBoxId: null,
      hoveredBoxId: null,
      activeStyle: "blackout",
      customColor: "#475569",
      activeTool: "select",
      zoom: 1,
      isBurned: false,
      burnedBlob: null,
      theme: "light",
      isProcessing: false,
      progressText: "",
      loadFailure: null,
      sanitizedResult: null,
      stripExifGps: true,
      canUndo: false,
      canRedo: false,
    });
  });

  it("an operation called through the object acts on the store, and the flags follow the stacks", () => {
    const { store } = makeStore();
    store.setState({ ...store.getState(), boxes: [makeBox("a")] });
    studioStoreObject(store.getView(), store.operations).toggleBoxActive("a");
    const afterEdit = studioStoreObject(store.getView(), store.operations);
    expect(afterEdit).toMatchObject({ canUndo: true, canRedo: false });
    expect(afterEdit.boxes[0].active).toBe(!makeBox("a").active);
    afterEdit.undo();
    expect(studioStoreObject(store.getView(), store.operations)).toMatchObject({
      canUndo: false,
      canRedo: true,
    });
  });

  it("counts the active boxes, and the count follows an edit", () => {
    const { store } = makeStore();
    const boxes = [makeBox("a"), makeBox("b", { active: false }), makeBox("c")];
    store.setState({ ...store.getState(), boxes });
    expect(studioStoreObject(store.getView(), store.operations).activeCount).toBe(2);
    store.operations.toggleBoxActive("b");
    expect(studioStoreObject(store.getView(), store.operations).activeCount).toBe(3);
  });

  it("setters store what they are given, take no snapshot and keep the burn", () => {
    const { store } = makeStore();
    store.setState({ ...store.getState(), isBurned: true });
    const ops = store.operations;
    ops.setCurrentPage(0);
    ops.setZoom(-3);
    ops.setActiveStyle("mosaic");
    ops.setCustomColor("not a colour");
    ops.setStripExifGps(false);
    expect(store.getState()).toMatchObject({
      currentPage: 0,
      zoom: -3,
      activeStyle: "mosaic",
      customColor: "not a colour",
      stripExifGps: false,
      isBurned: true,
      undoStack: [],
    });
  });

  it("toggleStripExifGps flips the flag, makes the burn stale and keeps the result", () => {
    const { store } = makeStore();
    const result = { filename: "sanitized_a.jpg" } as never;
    store.setState({ ...store.getState(), isBurned: true, sanitizedResult: result });
    store.operations.toggleStripExifGps();
    expect(store.getState()).toMatchObject({ stripExifGps: false, isBurned: false });
    expect(store.getState().sanitizedResult).toBe(result);
  });

  it("changes of hidden resources notify no view", () => {
    const { store } = makeStore();
    const listener = vi.fn();
    store.subscribe(listener);
    const view = store.getView();
    store.setState({ ...store.getState(), openDocuments: [fakePdf("a", [])] });
    expect(listener).not.toHaveBeenCalled();
    expect(store.getView()).toBe(view);
    store.operations.setZoom(2);
    expect(listener).toHaveBeenCalledTimes(1);
  });
});

describe("page steps", () => {
  // pages in the document, page shown, step, page shown after
  it.each([
    [3, 1, 1, 2],
    [3, 3, 1, 3],
    [3, 2, -1, 1],
    [3, 1, -1, 1],
    [1, 1, 1, 1],
  ] as const)("%i pages, on page %i, step %i: page %i", (totalPages, from, step, to) => {
    const { store } = makeStore();
    store.setState({ ...store.getState(), doc: { totalPages } as never, currentPage: from });
    store.operations.stepPage(step);
    expect(store.getState().currentPage).toBe(to);
  });

  it("without a document nothing moves", () => {
    const { store } = makeStore();
    const before = store.getState();
    store.operations.stepPage(1);
    expect(store.getState()).toBe(before);
  });
});

describe("resetStudio", () => {
  it("closes every open document once, in order, and revokes the burned photo URL", () => {
    const { store, revoked } = makeStore();
    const log: string[] = [];
    const engine = fakePdf("engine", log);
    const burned = fakePdf("burned", log);
    store.setState({
      ...store.getState(),
      openDocuments: [engine, burned],
      engineDocument: engine,
      burnedDocument: burned,
      burnedPhotoUrl: "blob:burned",
      boxes: [makeBox("a")],
      activeStyle: "whiteout",
      customColor: "#123456",
      zoom: 1.5,
      activeTool: "draw",
      stripExifGps: false,
      keptExifChunk: new Uint8Array([0xff, 0xe1]),
      isBurned: true,
    });
    store.operations.toggleBoxActive("a");
    store.operations.undo();
    store.operations.resetStudio();
    expect(log).toEqual(["close engine", "close burned"]);
    expect(revoked).toEqual(["blob:burned"]);
    expect(store.getState()).toMatchObject({
      openDocuments: [],
      engineDocument: null,
      burnedDocument: null,
      burnedPhotoUrl: null,
      keptExifChunk: null,
      boxes: [],
      isBurned: false,
      activeTool: "select",
      stripExifGps: true,
      activeStyle: "whiteout",
      customColor: "#123456",
      zoom: 1.5,
      undoStack: [],
      redoStack: [],
    });
    store.operations.resetStudio();
    expect(log).toHaveLength(2);
    expect(revoked).toHaveLength(1);
  });
});

describe("theme persistence", () => {
  it.each([
    [null, "light", "light"],
    ["light", "light", "light"],
    ["dark", "dark", "dark"],
    ["Dark", "light", "light"],
    ["x", "light", "light"],
  ])("stored %s reads as %s and writes back %s", (stored, theme, written) => {
    const storage = memoryStorage(stored === null ? {} : { velmora_theme: stored });
    const store = createStudioStore(storeServices({ storage }));
    expect(store.getState().theme).toBe(theme);
    store.persistTheme();
    expect(storage.items.get("velmora_theme")).toBe(written);
  });

  it("storage that throws gives the light theme and a warning, never a crash", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const storage = {
      getItem: () => {
        throw new Error("SecurityError");
      },
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
    };
    const store = createStudioStore(storeServices({ storage }));
    expect(store.getState().theme).toBe("light");
    store.operations.setTheme("dark");
    expect(() => store.persistTheme()).not.toThrow();
    expect(warn).toHaveBeenCalledTimes(2);
  });
});

describe("Find & Redact wiring", () => {
  it("searches the document as opened and adds the boxes as one step", () => {
    const page = { pageNumber: 1 } as never;
    const findTextOnPages = vi.fn(() => [
      { page: 1, bbox: { x: 1, y: 1, w: 1, h: 1 }, context: "" },
    ]);
    const makeSearchBoxes = vi.fn(() => [makeBox("search-1", { type: "search" })]);
    const { store } = makeStore({ findTextOnPages, makeSearchBoxes });
    expect(store.operations.searchText("acme")).toEqual([]);
    const engine = { ...fakePdf("engine", []), pages: [page] };
    store.setState({ ...store.getState(), engineDocument: engine, pdfPages: [], isBurned: true });
    const hits = store.operations.searchText("acme");
    expect(findTextOnPages).toHaveBeenCalledWith([page], "acme");
    expect(store.operations.addSearchBoxes(hits, "acme")).toBe(1);
    expect(store.getState()).toMatchObject({ isBurned: false });
    expect(store.getState().undoStack).toHaveLength(1);
    makeSearchBoxes.mockReturnValueOnce([]);
    expect(store.operations.addSearchBoxes(hits, "acme")).toBe(0);
    expect(store.getState().undoStack).toHaveLength(1);
  });
});
