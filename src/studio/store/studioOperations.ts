import { closeAllDocuments } from "../../intake/openDocuments";
import { EMPTY_HISTORY } from "./history";
import type { StudioState } from "./state";

export { closeAllDocuments };

export function toggleStripExifGps(state: StudioState): StudioState {
  return { ...state, stripExifGps: !state.stripExifGps, isBurned: false };
}

/**
 * Back to the empty studio. Style, colour, zoom, theme and the busy state are the user's and
 * survive. The history goes too: an undo must never bring another document's boxes back.
 */
export function resetStudio(
  state: StudioState,
  revokeObjectURL: (url: string) => void,
): StudioState {
  const closed = closeAllDocuments(state);
  if (closed.burnedPhotoUrl !== null) revokeObjectURL(closed.burnedPhotoUrl);
  return {
    ...closed,
    doc: null,
    pdfPages: [],
    engineDocument: null,
    photoImageElement: null,
    cleanPhoto: null,
    photoBlob: null,
    boxes: [],
    selectedBoxId: null,
    hoveredBoxId: null,
    sanitizedResult: null,
    isBurned: false,
    burnedBlob: null,
    burnedPhotoUrl: null,
    currentPage: 1,
    activeTool: "select",
    stripExifGps: true,
    keptExifChunk: null,
    ...EMPTY_HISTORY,
  };
}
