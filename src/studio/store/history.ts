import type { RedactionBox } from "../../model/records";

/** A whole box list as it stood before an edit; lists are never altered once stored. */
export type BoxList = readonly RedactionBox[];

/** The undo stack (oldest first, newest last) and the redo stack (next redo first). */
export interface BoxHistory {
  undoStack: readonly BoxList[];
  redoStack: readonly BoxList[];
}

/** Undo keeps the last 31 lists; the redo stack can only hold what undo moved there. */
export const HISTORY_LIMIT = 31;

export const EMPTY_HISTORY: BoxHistory = { undoStack: [], redoStack: [] };

export function pushSnapshot(history: BoxHistory, current: BoxList): BoxHistory {
  const kept = history.undoStack.slice(-(HISTORY_LIMIT - 1));
  return { undoStack: [...kept, current], redoStack: [] };
}

/** The list to show and the new stacks, or null when there is nothing to undo. */
export function undoStep(
  history: BoxHistory,
  current: BoxList,
): { history: BoxHistory; boxes: BoxList } | null {
  const { undoStack, redoStack } = history;
  if (undoStack.length === 0) return null;
  return {
    boxes: undoStack[undoStack.length - 1],
    history: { undoStack: undoStack.slice(0, -1), redoStack: [current, ...redoStack] },
  };
}

export function redoStep(
  history: BoxHistory,
  current: BoxList,
): { history: BoxHistory; boxes: BoxList } | null {
  const { undoStack, redoStack } = history;
  if (redoStack.length === 0) return null;
  return {
    boxes: redoStack[0],
    history: { undoStack: [...undoStack, current], redoStack: redoStack.slice(1) },
  };
}
