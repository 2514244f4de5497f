import type {
  BoxCategory,
  BoxRect,
  FindHit,
  RedactionBox,
  RedactionStyle,
  Tool,
} from "../../model/records";
import {
  isPdfFile,
  loadFile,
  type LoadOutcome,
  type LoadServices,
} from "../../intake/loadSequence";
import type { PdfPage } from "../../intake/types";
import * as boxes from "./boxOperations";
import { placeGrownBoxes, type GrownBox } from "./inkOperations";
import { createInitialState, VIEW_FIELDS, type StudioState, type StudioView } from "./state";
import {
  beginLoad,
  closeAllDocuments,
  failLoad,
  installLoaded,
  resetStudio,
  stepPage,
  toggleStripExifGps,
} from "./studioOperations";
import { browserStorage, readStoredTheme, writeStoredTheme } from "./theme";
import type { BurnOptions, BurnOutcome, SanitizedResult } from "../../model/burnRecords";
import type { Theme } from "./types";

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

/**
 * What the store calls out to, given whole: the application's are wired in `screens/services.ts`,
 * and each test builds its own.
 */
export interface StudioServices {
  load: LoadServices;
  burn: BurnRunner;
  /** Case-insensitive search over the pages' text items. */
  findTextOnPages: (pages: readonly PdfPage[], term: string) => FindHit[];
  /** The new Find & Redact boxes for the hits not yet covered by the list. */
  makeSearchBoxes: (
    current: readonly RedactionBox[],
    hits: readonly FindHit[],
    term: string,
  ) => RedactionBox[];
  storage?: Pick<Storage, "getItem" | "setItem"> | null;
  revokeObjectURL?: (url: string) => void;
  ids?: boxes.IdSource;
}

export interface StudioStoreHandle extends StudioAccess {
  /** The fields views read; a new object only when one of them changed. */
  getView(): StudioView;
  subscribe(listener: () => void): () => void;
  operations: StudioOperations;
  persistTheme(): void;
}

function pickView(state: StudioState): StudioView {
  const view: Partial<Record<keyof StudioView, unknown>> = {};
  for (const key of VIEW_FIELDS) view[key] = state[key];
  return view as StudioView;
}

function sameView(a: StudioView, b: StudioView): boolean {
  return VIEW_FIELDS.every((key) => a[key] === b[key]);
}

/** The store's running load: its cancel switch, or null while no load runs. */
interface LoadSlot {
  controller: AbortController | null;
}

function loadOperations(
  access: StudioAccess,
  services: StudioServices,
  revokeObjectURL: (url: string) => void,
) {
  const { getState, setState } = access;
  const loading: LoadSlot = { controller: null };
  return {
    /** Settles when the load has ended, with how it ended; never rejects. */
    handleLoadFile: async (file: File): Promise<LoadOutcome> => {
      // One load at a time, whoever calls: a second one would interleave its writes.
      if (loading.controller) {
        console.warn("A document is already loading; ignored:", file.name);
        return "busy";
      }
      const controller = new AbortController();
      loading.controller = controller;
      // A cancelled load may still be winding down; from the cancel on, it writes nothing.
      const write = (next: () => StudioState) => {
        if (!controller.signal.aborted) setState(next());
      };
      const state = getState();
      if (state.burnedPhotoUrl !== null) revokeObjectURL(state.burnedPhotoUrl);
      write(() => beginLoad(getState(), isPdfFile(file)));
      try {
        const result = await loadFile(file, getState().activeStyle, services.load, {
          signal: controller.signal,
          onProgress: (progressText) => write(() => ({ ...getState(), progressText })),
        });
        if (result.status === "opened" && controller.signal.aborted) {
          if (result.loaded.kind === "pdf") result.loaded.pdf.close();
          return "cancelled";
        }
        if (result.status === "opened") write(() => installLoaded(getState(), result.loaded));
        if (result.status === "failed") write(() => failLoad(getState(), result.failure));
        return result.status;
      } finally {
        if (loading.controller === controller) loading.controller = null;
      }
    },
    /** Calls off the running load: the start screen is usable again at once. */
    cancelLoad: () => {
      if (!loading.controller) return;
      loading.controller.abort();
      loading.controller = null;
      setState({ ...closeAllDocuments(getState()), isProcessing: false, progressText: "" });
    },
  };
}

function burnOperations(access: StudioAccess, services: StudioServices) {
  /** The burn, telling how it ended. */
  const runBurn = async (options?: BurnOptions): Promise<BurnOutcome> =>
    services.burn.burn(access, options);
  return {
    runBurn,
    burnRedactions: async (options?: BurnOptions): Promise<SanitizedResult | null> => {
      const outcome = await runBurn(options);
      return outcome.status === "burned" ? outcome.result : null;
    },
    /** Calls off the running burn; the document and its boxes stay as they are. */
    cancelBurn: () => {
      services.burn.cancel(access);
    },
    /** Readies what the open PDF's next burn draws from, for a studio that is idle. */
    prepareBurn: () => {
      access.getState().engineDocument?.prepareForBurn?.();
    },
  };
}

/** Every operation of the store: each reads the state as it is when called and installs the next. */
function studioOperations(access: StudioAccess, services: StudioServices) {
  const { getState, setState } = access;
  const revokeObjectURL = services.revokeObjectURL ?? ((url: string) => URL.revokeObjectURL(url));
  const ids = services.ids ?? boxes.systemIdSource;
  const patch = (change: Partial<StudioState>) => setState({ ...getState(), ...change });
  const edit = (next: (state: StudioState) => StudioState) => setState(next(getState()));
  return {
    setCurrentPage: (currentPage: number) => patch({ currentPage }),
    stepPage: (step: 1 | -1) => edit((state) => stepPage(state, step)),
    setSelectedBoxId: (selectedBoxId: string | null) => patch({ selectedBoxId }),
    setHoveredBoxId: (hoveredBoxId: string | null) => patch({ hoveredBoxId }),
    setActiveStyle: (activeStyle: RedactionStyle) => patch({ activeStyle }),
    setCustomColor: (customColor: string) => patch({ customColor }),
    setActiveTool: (activeTool: Tool) => patch({ activeTool }),
    setZoom: (zoom: number) => patch({ zoom }),
    setTheme: (theme: Theme) => patch({ theme }),
    setStripExifGps: (stripExifGps: boolean) => patch({ stripExifGps }),
    toggleStripExifGps: () => edit(toggleStripExifGps),
    ...loadOperations(access, services, revokeObjectURL),
    toggleBoxActive: (id: string) => edit((state) => boxes.toggleBoxActive(state, id)),
    removeBox: (id: string) => edit((state) => boxes.removeBox(state, id)),
    clearAllBoxes: () => edit(boxes.clearAllBoxes),
    approveAllInCategory: (category: BoxCategory) =>
      edit((state) => boxes.approveAllInCategory(state, category)),
    dismissAllInCategory: (category: BoxCategory) =>
      edit((state) => boxes.dismissAllInCategory(state, category)),
    updateBoxBBox: (id: string, bbox: BoxRect) =>
      edit((state) => boxes.updateBoxBBox(state, id, bbox)),
    updateBoxStyle: (id: string, style: RedactionStyle, color?: string | null) =>
      edit((state) => boxes.updateBoxStyle(state, id, style, color)),
    chooseStyle: (style: RedactionStyle, color?: string) =>
      edit((state) => boxes.chooseStyle(state, style, color)),
    applyStyleToAll: (style: RedactionStyle, color?: string | null) =>
      edit((state) => boxes.applyStyleToAll(state, style, color)),
    undo: () => edit(boxes.undo),
    redo: () => edit(boxes.redo),
    pushHistorySnapshot: () => edit(boxes.pushHistorySnapshot),
    addCustomBox: (page: number, bbox: BoxRect) =>
      edit((state) => boxes.addCustomBox(state, page, bbox, ids)),
    placeGrownBoxes: (page: PdfPage, grown: readonly GrownBox[]) =>
      edit((state) => placeGrownBoxes(state, page, grown)),
    ...burnOperations(access, services),
    searchText: (term: string): FindHit[] => {
      const pages = getState().engineDocument?.pages;
      if (!pages) return [];
      return services.findTextOnPages(pages, term);
    },
    addSearchBoxes: (hits: readonly FindHit[], term: string): number => {
      const added = services.makeSearchBoxes(getState().boxes, hits, term);
      edit((state) => boxes.appendBoxes(state, added));
      return added.length;
    },
    resetStudio: () => {
      // Leaving the document calls its burn off quietly: nothing of it may arrive afterwards.
      services.burn.cancel(access);
      edit((state) => resetStudio(state, revokeObjectURL));
      services.load.releasePdfEngine?.();
    },
  };
}

/** What the store does, as one object; its type is what the implementation above declares. */
export type StudioOperations = ReturnType<typeof studioOperations>;

/** What the views read that follows from the view alone. */
interface DerivedView {
  canUndo: boolean;
  canRedo: boolean;
  /** The boxes the next burn applies. */
  activeCount: number;
}

/** The one object the application root reads: the view, what follows from it and every operation. */
export type StudioStore = StudioView & DerivedView & StudioOperations;

export function createStudioStore(services: StudioServices): StudioStoreHandle {
  const storage = services.storage === undefined ? browserStorage() : services.storage;
  let state = createInitialState(readStoredTheme(storage));
  let view = pickView(state);
  const listeners = new Set<() => void>();

  const setState = (next: StudioState) => {
    if (next === state) return;
    state = next;
    const nextView = pickView(next);
    if (sameView(nextView, view)) return;
    view = nextView;
    for (const listener of [...listeners]) listener();
  };
  const access: StudioAccess = { getState: () => state, setState };

  return {
    ...access,
    getView: () => view,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    operations: studioOperations(access, services),
    persistTheme: () => writeStoredTheme(storage, state.theme),
  };
}

export function studioStoreObject(view: StudioView, operations: StudioOperations): StudioStore {
  return {
    ...view,
    canUndo: view.undoStack.length > 0,
    canRedo: view.redoStack.length > 0,
    activeCount: view.boxes.filter((box) => box.active).length,
    ...operations,
  };
}
