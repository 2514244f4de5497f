import type { FindHit, RedactionBox } from "../../model/records";
import {
  isPdfFile,
  loadFile,
  type LoadOutcome,
  type LoadServices,
} from "../../intake/loadSequence";
import type { PdfPage } from "../../intake/types";
import * as boxes from "./boxOperations";
import { createInitialState, VIEW_FIELDS, type StudioState, type StudioView } from "./state";
import {
  beginLoad,
  closeAllDocuments,
  failLoad,
  installLoaded,
  resetStudio,
  toggleStripExifGps,
} from "./studioOperations";
import { browserStorage, readStoredTheme, writeStoredTheme } from "./theme";
import { STUDIO_STORE_KEYS, type BurnOptions, type BurnOutcome, type StudioStore } from "./types";

/** Read and replace the whole studio state; what the burn works through. */
export interface StudioAccess {
  getState(): StudioState;
  setState(next: StudioState): void;
}

/** Runs and calls off the burns of one store, over its whole state. */
export interface BurnRunner {
  burn(studio: StudioAccess, options?: BurnOptions): Promise<BurnOutcome>;
  /** True when a burn was running and is now called off. */
  cancel(studio: StudioAccess): boolean;
}

/** What the store calls out to. The application root wires the real modules. */
export interface StudioServices {
  load: LoadServices;
  burn?: BurnRunner;
  /** Case-insensitive search over the pages' text items. */
  findTextOnPages?: (pages: readonly PdfPage[], term: string) => FindHit[];
  /** The new Find & Redact boxes for the hits not yet covered by the list. */
  makeSearchBoxes?: (
    current: readonly RedactionBox[],
    hits: readonly FindHit[],
    term: string,
  ) => RedactionBox[];
  storage?: Pick<Storage, "getItem" | "setItem"> | null;
  revokeObjectURL?: (url: string) => void;
  ids?: boxes.IdSource;
}

export type StudioOperations = {
  [
    K in keyof StudioStore as StudioStore[K] extends (...args: never[]) => unknown ? K : never
  ]: StudioStore[K];
};

export interface StudioStoreHandle extends StudioAccess {
  /** The fields views read; a new object only when one of them changed. */
  getView(): StudioView;
  subscribe(listener: () => void): () => void;
  operations: StudioOperations;
  persistTheme(): void;
}

function pickView(state: StudioState): StudioView {
  return Object.fromEntries(VIEW_FIELDS.map((key) => [key, state[key]])) as StudioView;
}

function sameView(a: StudioView, b: StudioView): boolean {
  return VIEW_FIELDS.every((key) => a[key] === b[key]);
}

export function createStudioStore(services: StudioServices): StudioStoreHandle {
  const storage = services.storage === undefined ? browserStorage() : services.storage;
  const revokeObjectURL = services.revokeObjectURL ?? ((url: string) => URL.revokeObjectURL(url));
  const ids = services.ids ?? boxes.systemIdSource;
  let state = createInitialState(readStoredTheme(storage));
  let view = pickView(state);
  const listeners = new Set<() => void>();
  /** The running load's cancel switch; null while no load runs. */
  let loading: AbortController | null = null;

  const setState = (next: StudioState) => {
    if (next === state) return;
    state = next;
    const nextView = pickView(next);
    if (sameView(nextView, view)) return;
    view = nextView;
    for (const listener of [...listeners]) listener();
  };
  const access: StudioAccess = { getState: () => state, setState };
  const patch = (change: Partial<StudioState>) => setState({ ...state, ...change });

  const operations: StudioOperations = {
    setCurrentPage: (currentPage) => patch({ currentPage }),
    setSelectedBoxId: (selectedBoxId) => patch({ selectedBoxId }),
    setHoveredBoxId: (hoveredBoxId) => patch({ hoveredBoxId }),
    setActiveStyle: (activeStyle) => patch({ activeStyle }),
    setCustomColor: (customColor) => patch({ customColor }),
    setActiveTool: (activeTool) => patch({ activeTool }),
    setZoom: (zoom) => patch({ zoom }),
    setTheme: (theme) => patch({ theme }),
    setStripExifGps: (stripExifGps) => patch({ stripExifGps }),
    toggleStripExifGps: () => setState(toggleStripExifGps(state)),
    handleLoadFile: async (file): Promise<LoadOutcome> => {
      // One load at a time, whoever calls: a second one would interleave its writes.
      if (loading) {
        console.warn("A document is already loading; ignored:", file.name);
        return "busy";
      }
      const controller = new AbortController();
      loading = controller;
      // A cancelled load may still be winding down; from the cancel on, it writes nothing.
      const write = (next: () => StudioState) => {
        if (!controller.signal.aborted) setState(next());
      };
      if (state.burnedPhotoUrl !== null) revokeObjectURL(state.burnedPhotoUrl);
      write(() => beginLoad(state, isPdfFile(file)));
      try {
        const result = await loadFile(file, state.activeStyle, services.load, {
          signal: controller.signal,
          onProgress: (progressText) => write(() => ({ ...state, progressText })),
        });
        if (result.status === "opened" && controller.signal.aborted) {
          if (result.loaded.kind === "pdf") result.loaded.pdf.close();
          return "cancelled";
        }
        if (result.status === "opened") write(() => installLoaded(state, result.loaded));
        if (result.status === "failed") write(() => failLoad(state, result.failure));
        return result.status;
      } finally {
        if (loading === controller) loading = null;
      }
    },
    cancelLoad: () => {
      if (!loading) return;
      loading.abort();
      loading = null;
      setState({ ...closeAllDocuments(state), isProcessing: false, progressText: "" });
    },
    toggleBoxActive: (id) => setState(boxes.toggleBoxActive(state, id)),
    removeBox: (id) => setState(boxes.removeBox(state, id)),
    clearAllBoxes: () => setState(boxes.clearAllBoxes(state)),
    approveAllInCategory: (category) => setState(boxes.approveAllInCategory(state, category)),
    dismissAllInCategory: (category) => setState(boxes.dismissAllInCategory(state, category)),
    updateBoxBBox: (id, bbox) => setState(boxes.updateBoxBBox(state, id, bbox)),
    updateBoxStyle: (id, style, color) => setState(boxes.updateBoxStyle(state, id, style, color)),
    applyStyleToAll: (style, color) => setState(boxes.applyStyleToAll(state, style, color)),
    undo: () => setState(boxes.undo(state)),
    redo: () => setState(boxes.redo(state)),
    pushHistorySnapshot: () => setState(boxes.pushHistorySnapshot(state)),
    addCustomBox: (page, bbox) => setState(boxes.addCustomBox(state, page, bbox, ids)),
    runBurn: async (options) => {
      if (services.burn) return services.burn.burn(access, options);
      console.warn("Burn is not available in this studio");
      return { status: "failed" };
    },
    burnRedactions: async (options) => {
      const outcome = await operations.runBurn(options);
      return outcome.status === "burned" ? outcome.result : null;
    },
    cancelBurn: () => {
      services.burn?.cancel(access);
    },
    searchText: (term) => {
      const pages = state.engineDocument?.pages;
      if (!pages || !services.findTextOnPages) return [];
      return services.findTextOnPages(pages, term);
    },
    addSearchBoxes: (hits, term) => {
      const added = services.makeSearchBoxes?.(state.boxes, hits, term) ?? [];
      setState(boxes.appendBoxes(state, added));
      return added.length;
    },
    resetStudio: () => {
      // Leaving the document calls its burn off quietly: nothing of it may arrive afterwards.
      services.burn?.cancel(access);
      setState(resetStudio(state, revokeObjectURL));
      services.load.releasePdfEngine?.();
    },
  };

  return {
    ...access,
    getView: () => view,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    operations,
    persistTheme: () => writeStoredTheme(storage, state.theme),
  };
}

/** The keys in their order: the view's fields, the operations and the two history flags. */
export function studioStoreObject(view: StudioView, operations: StudioOperations): StudioStore {
  const values: Omit<StudioStore, keyof StudioOperations> = {
    ...view,
    canUndo: view.undoStack.length > 0,
    canRedo: view.redoStack.length > 0,
  };
  const merged = { ...values, ...operations } as Record<string, unknown>;
  return Object.fromEntries(STUDIO_STORE_KEYS.map((key) => [key, merged[key]])) as never;
}
