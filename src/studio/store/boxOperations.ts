import type { BoxCategory, BoxRect, RedactionBox, RedactionStyle } from "../../model/records";
import { findingPieceIds } from "../../model/findings";
import { roundHalfUp } from "../../foundation/rounding";
import { pushSnapshot, redoStep, undoStep } from "./history";
import type { StudioState } from "./state";

// Every box edit here is (state, args) -> state. The ones that take a snapshot record the list as
// it was before the change; `updateBoxBBox` takes none because a gesture snapshots on press.
// Activation, restyling and removal address a box and act on its whole finding (every piece of a
// value broken across lines); moving or resizing acts on the one piece.

export function pushHistorySnapshot(state: StudioState): StudioState {
  const history = pushSnapshot(state, state.boxes);
  return { ...state, ...history };
}

/** Snapshot, then the new list, and the last burn is stale. */
function editBoxes(state: StudioState, boxes: readonly RedactionBox[]): StudioState {
  return { ...pushHistorySnapshot(state), boxes, isBurned: false };
}

function replaceBox(
  boxes: readonly RedactionBox[],
  id: string,
  change: (box: RedactionBox) => RedactionBox,
): readonly RedactionBox[] {
  if (!boxes.some((box) => box.id === id)) return boxes;
  return boxes.map((box) => (box.id === id ? change(box) : box));
}

export function undo(state: StudioState): StudioState {
  const step = undoStep(state, state.boxes);
  if (!step) return state;
  return { ...state, ...step.history, boxes: step.boxes, selectedBoxId: null, isBurned: false };
}

export function redo(state: StudioState): StudioState {
  const step = redoStep(state, state.boxes);
  if (!step) return state;
  return { ...state, ...step.history, boxes: step.boxes, selectedBoxId: null, isBurned: false };
}

/** Every piece of the finding of box `id` changed alike; the list itself when no box has `id`. */
function replaceFinding(
  boxes: readonly RedactionBox[],
  id: string,
  change: (box: RedactionBox) => RedactionBox,
): readonly RedactionBox[] {
  const pieces = findingPieceIds(boxes, id);
  if (pieces.size === 0) return boxes;
  return boxes.map((box) => (pieces.has(box.id) ? change(box) : box));
}

export function toggleBoxActive(state: StudioState, id: string): StudioState {
  // The addressed box decides, so pieces that ever disagreed come out alike.
  const active = !state.boxes.find((box) => box.id === id)?.active;
  return editBoxes(
    state,
    replaceFinding(state.boxes, id, (box) => ({ ...box, active })),
  );
}

export function removeBox(state: StudioState, id: string): StudioState {
  const pieces = findingPieceIds(state.boxes, id);
  const boxes = pieces.size > 0 ? state.boxes.filter((box) => !pieces.has(box.id)) : state.boxes;
  const gone = (shown: string | null) =>
    shown === id || (shown !== null && pieces.has(shown)) ? null : shown;
  return {
    ...editBoxes(state, boxes),
    selectedBoxId: gone(state.selectedBoxId),
    hoveredBoxId: gone(state.hoveredBoxId),
  };
}

export function clearAllBoxes(state: StudioState): StudioState {
  if (state.boxes.length === 0) return state;
  return { ...editBoxes(state, []), selectedBoxId: null, hoveredBoxId: null };
}

function setActiveInCategory(
  state: StudioState,
  category: BoxCategory,
  active: boolean,
): StudioState {
  const boxes = state.boxes.map((box) =>
    box.category === category && box.active !== active ? { ...box, active } : box,
  );
  return editBoxes(state, boxes);
}

export function approveAllInCategory(state: StudioState, category: BoxCategory): StudioState {
  return setActiveInCategory(state, category, true);
}

export function dismissAllInCategory(state: StudioState, category: BoxCategory): StudioState {
  return setActiveInCategory(state, category, false);
}

export function updateBoxBBox(state: StudioState, id: string, bbox: BoxRect): StudioState {
  return {
    ...state,
    boxes: replaceBox(state.boxes, id, (box) => ({ ...box, bbox })),
    isBurned: false,
  };
}

function usableColor(color: string | null | undefined): color is string {
  return typeof color === "string" && color !== "";
}

/** The colour given, else the box's own, else the studio's. */
function restyle(
  box: RedactionBox,
  style: RedactionStyle,
  color: string | null | undefined,
  studioColor: string,
): RedactionBox {
  const customColor = usableColor(color)
    ? color
    : usableColor(box.customColor)
      ? box.customColor
      : studioColor;
  return { ...box, style, customColor };
}

export function updateBoxStyle(
  state: StudioState,
  id: string,
  style: RedactionStyle,
  color?: string | null,
): StudioState {
  return editBoxes(
    state,
    replaceFinding(state.boxes, id, (box) => restyle(box, style, color, state.customColor)),
  );
}

export function applyStyleToAll(
  state: StudioState,
  style: RedactionStyle,
  color?: string | null,
): StudioState {
  const customColor = usableColor(color) ? color : state.customColor;
  const boxes = state.boxes.map((box) => restyle(box, style, color, customColor));
  return { ...editBoxes(state, boxes), activeStyle: style, customColor };
}

/**
 * A style chosen from the toolbar or by its key becomes the studio's and the selected box's; a
 * colour given with it becomes the studio's colour and the box's. Without one the box keeps its
 * own colour, else takes the studio's.
 */
export function chooseStyle(
  state: StudioState,
  style: RedactionStyle,
  color?: string,
): StudioState {
  const chosen = {
    ...state,
    activeStyle: style,
    ...(color !== undefined ? { customColor: color } : {}),
  };
  if (!chosen.selectedBoxId) return chosen;
  return updateBoxStyle(chosen, chosen.selectedBoxId, style, color);
}

/** Where drawn zones get their id's time and random part; tests pin both. */
export interface IdSource {
  now: () => number;
  random: () => number;
}

export const systemIdSource: IdSource = { now: () => Date.now(), random: () => Math.random() };

/** Up to four base-36 digits after the point of a random fraction. */
export function randomSuffix(random: () => number): string {
  return random().toString(36).split(".")[1]?.slice(0, 4) ?? "";
}

export function addCustomBox(
  state: StudioState,
  page: number,
  bbox: BoxRect,
  ids: IdSource = systemIdSource,
): StudioState {
  const n = state.boxes.filter((box) => box.category === "custom").length + 1;
  const box: RedactionBox = {
    id: `custom-${ids.now()}-${randomSuffix(ids.random)}`,
    refCode: `CZ-${String(n).padStart(2, "0")}`,
    category: "custom",
    type: "custom",
    label: `Custom Redaction #${n}`,
    valuePreview: `Zone [${roundHalfUp(bbox.w)}% × ${roundHalfUp(bbox.h)}%]`,
    bbox,
    active: true,
    page,
    style: state.activeStyle,
    ...(state.activeStyle === "custom" ? { customColor: state.customColor } : {}),
  };
  return {
    ...editBoxes(state, [...state.boxes, box]),
    selectedBoxId: box.id,
    activeTool: "select",
  };
}

/** Boxes made elsewhere (Find & Redact) join the list as one undo step; none makes no step. */
export function appendBoxes(state: StudioState, added: readonly RedactionBox[]): StudioState {
  if (added.length === 0) return state;
  return editBoxes(state, [...state.boxes, ...added]);
}
