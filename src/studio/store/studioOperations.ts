import { LOAD_PROGRESS, type LoadedFile, type LoadFailure } from "../../intake/loadSequence";
import { closeAllDocuments } from "../../intake/openDocuments";
import { EMPTY_HISTORY } from "./history";
import type { StudioState } from "./state";

export { closeAllDocuments };

export function toggleStripExifGps(state: StudioState): StudioState {
  return { ...state, stripExifGps: !state.stripExifGps, isBurned: false };
}

/** One page on or back, held to the document's pages; without a document nothing moves. */
export function stepPage(state: StudioState, step: 1 | -1): StudioState {
  if (!state.doc) return state;
  const page = Math.min(state.doc.totalPages, Math.max(1, state.currentPage + step));
  return { ...state, currentPage: page };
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

/**
 * A load starts: the earlier burn and its history go, and the busy state begins. A PDF load
 * closes the handles held before it opens the new file; a photo load closes them once it is in.
 */
export function beginLoad(state: StudioState, closeDocuments: boolean): StudioState {
  const base = closeDocuments ? closeAllDocuments(state) : state;
  return {
    ...base,
    isProcessing: true,
    progressText: LOAD_PROGRESS.start,
    loadFailure: null,
    sanitizedResult: null,
    selectedBoxId: null,
    hoveredBoxId: null,
    boxes: [],
    isBurned: false,
    burnedBlob: null,
    burnedPhotoUrl: null,
    ...EMPTY_HISTORY,
  };
}

/** The opened file on display, on its first page, and the busy state over. */
export function installLoaded(state: StudioState, loaded: LoadedFile): StudioState {
  const shown: Partial<StudioState> =
    loaded.kind === "pdf"
      ? {
          openDocuments: [...state.openDocuments, loaded.pdf],
          engineDocument: loaded.pdf,
          pdfPages: loaded.pdf.pages,
          photoImageElement: null,
          cleanPhoto: null,
          photoBlob: null,
          keptExifChunk: null,
        }
      : {
          ...closeAllDocuments(state),
          photoImageElement: loaded.image,
          cleanPhoto: loaded.image,
          photoBlob: loaded.photoBlob,
          keptExifChunk: loaded.exifChunk,
          engineDocument: null,
          pdfPages: [],
        };
  return {
    ...state,
    ...shown,
    boxes: loaded.boxes,
    doc: loaded.document,
    currentPage: 1,
    isProcessing: false,
    progressText: "",
  };
}

/** A load that failed ends the busy state and says why; what was on display stays. */
export function failLoad(state: StudioState, failure: LoadFailure): StudioState {
  return { ...state, loadFailure: failure, isProcessing: false, progressText: "" };
}
