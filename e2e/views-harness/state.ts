// A small in-test state holder with the studio store's field and operation names, enough to
// drive the views in a browser before the real store is wired in by the application root.
import { useSyncExternalStore } from "react";
import { addSearchBoxes, findTextOnPages } from "../../src/detection/find";
import type {
  BoxCategory,
  BoxRect,
  FindHit,
  RedactionBox,
  RedactionStyle,
  Tool,
} from "../../src/model/records";
import type { HarnessDocument } from "./fixtures";

export interface HarnessState {
  doc: HarnessDocument | null;
  boxes: readonly RedactionBox[];
  currentPage: number;
  selectedBoxId: string | null;
  hoveredBoxId: string | null;
  activeStyle: RedactionStyle;
  customColor: string;
  activeTool: Tool;
  zoom: number;
  isBurned: boolean;
  theme: "light" | "dark";
  undoStack: (readonly RedactionBox[])[];
  redoStack: (readonly RedactionBox[])[];
}

let state: HarnessState = {
  doc: null,
  boxes: [],
  currentPage: 1,
  selectedBoxId: null,
  hoveredBoxId: null,
  activeStyle: "blackout",
  customColor: "#475569",
  activeTool: "select",
  zoom: 1,
  isBurned: false,
  theme: "dark",
  undoStack: [],
  redoStack: [],
};
const listeners = new Set<() => void>();

function set(patch: Partial<HarnessState>) {
  state = { ...state, ...patch };
  listeners.forEach((listener) => listener());
}

export function getState(): HarnessState {
  return state;
}

export function useHarnessState(): HarnessState {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => state,
  );
}

function edit(boxes: readonly RedactionBox[], extra: Partial<HarnessState> = {}) {
  set({ boxes, isBurned: false, ...extra });
}

const mapBox = (id: string, change: (box: RedactionBox) => RedactionBox) =>
  state.boxes.map((box) => (box.id === id ? change(box) : box));

const pickColor = (given: string | null | undefined, own: string | undefined) =>
  given ? given : own ? own : state.customColor;

export const ops = {
  load(doc: HarnessDocument, theme: "light" | "dark" = state.theme) {
    set({
      doc,
      boxes: doc.boxes,
      currentPage: 1,
      selectedBoxId: null,
      hoveredBoxId: null,
      isBurned: false,
      undoStack: [],
      redoStack: [],
      theme,
    });
  },
  setTheme: (theme: "light" | "dark") => set({ theme }),
  setCurrentPage: (currentPage: number) => set({ currentPage }),
  setSelectedBoxId: (selectedBoxId: string | null) => set({ selectedBoxId }),
  setHoveredBoxId: (hoveredBoxId: string | null) => set({ hoveredBoxId }),
  setActiveStyle: (activeStyle: RedactionStyle) => set({ activeStyle }),
  setCustomColor: (customColor: string) => set({ customColor }),
  setActiveTool: (activeTool: Tool) => set({ activeTool }),
  setZoom: (zoom: number) => set({ zoom }),
  setBurned: (isBurned: boolean) => set({ isBurned, selectedBoxId: null }),
  pushHistorySnapshot() {
    set({ undoStack: [...state.undoStack.slice(-30), state.boxes], redoStack: [] });
  },
  undo() {
    const previous = state.undoStack.at(-1);
    if (!previous) return;
    set({
      undoStack: state.undoStack.slice(0, -1),
      redoStack: [state.boxes, ...state.redoStack],
      boxes: previous,
      selectedBoxId: null,
      isBurned: false,
    });
  },
  redo() {
    const [next, ...rest] = state.redoStack;
    if (!next) return;
    set({
      undoStack: [...state.undoStack, state.boxes],
      redoStack: rest,
      boxes: next,
      selectedBoxId: null,
      isBurned: false,
    });
  },
  toggleBoxActive(id: string) {
    ops.pushHistorySnapshot();
    edit(mapBox(id, (box) => ({ ...box, active: !box.active })));
  },
  removeBox(id: string) {
    ops.pushHistorySnapshot();
    edit(
      state.boxes.filter((box) => box.id !== id),
      {
        selectedBoxId: state.selectedBoxId === id ? null : state.selectedBoxId,
        hoveredBoxId: state.hoveredBoxId === id ? null : state.hoveredBoxId,
      },
    );
  },
  clearAllBoxes() {
    if (state.boxes.length === 0) return;
    ops.pushHistorySnapshot();
    edit([], { selectedBoxId: null, hoveredBoxId: null });
  },
  approveAllInCategory(category: BoxCategory) {
    ops.pushHistorySnapshot();
    edit(state.boxes.map((box) => (box.category === category ? { ...box, active: true } : box)));
  },
  dismissAllInCategory(category: BoxCategory) {
    ops.pushHistorySnapshot();
    edit(state.boxes.map((box) => (box.category === category ? { ...box, active: false } : box)));
  },
  updateBoxBBox(id: string, bbox: BoxRect) {
    edit(mapBox(id, (box) => ({ ...box, bbox })));
  },
  updateBoxStyle(id: string, style: RedactionStyle, color?: string | null) {
    ops.pushHistorySnapshot();
    edit(mapBox(id, (box) => ({ ...box, style, customColor: pickColor(color, box.customColor) })));
  },
  applyStyleToAll(style: RedactionStyle, color?: string | null) {
    ops.pushHistorySnapshot();
    set({ activeStyle: style, customColor: color || state.customColor });
    edit(
      state.boxes.map((box) => ({ ...box, style, customColor: pickColor(color, box.customColor) })),
    );
  },
  addCustomBox(page: number, bbox: BoxRect) {
    ops.pushHistorySnapshot();
    const n = state.boxes.filter((box) => box.category === "custom").length + 1;
    const box: RedactionBox = {
      id: `custom-${Date.now()}-${Math.random().toString(36).slice(2, 6)}`,
      refCode: `CZ-${String(n).padStart(2, "0")}`,
      category: "custom",
      type: "custom",
      label: `Custom Redaction #${n}`,
      valuePreview: `Zone [${Math.round(bbox.w)}% × ${Math.round(bbox.h)}%]`,
      bbox,
      active: true,
      page,
      style: state.activeStyle,
      ...(state.activeStyle === "custom" ? { customColor: state.customColor } : {}),
    };
    edit([...state.boxes, box], { selectedBoxId: box.id, activeTool: "select" });
  },
  searchText: (query: string): FindHit[] =>
    state.doc ? findTextOnPages(state.doc.pages, query) : [],
  addSearchBoxes(hits: readonly FindHit[], term: string): number {
    const result = addSearchBoxes(state.boxes, hits, term);
    if (result.added === 0) return 0;
    ops.pushHistorySnapshot();
    edit(result.boxes);
    return result.added;
  },
};
