import {
  DEFAULT_CUSTOM_COLOR,
  type RedactionBox,
  type RedactionStyle,
  type Tool,
} from "../../model/records";
import type { LoadFailure, StudioDocument } from "../../intake/loadSequence";
import type { PdfDocument, PdfPage } from "../../intake/types";
import type { BoxList } from "./history";
import type { SanitizedResult, Theme } from "./types";

/**
 * The whole studio as one value: the fields the views read, then the resources behind them,
 * which no view sees. Operations take a state and return the next one.
 */
export interface StudioState {
  doc: StudioDocument | null;
  pdfPages: readonly PdfPage[];
  currentPage: number;
  photoImageElement: HTMLImageElement | null;
  photoBlob: Blob | null;
  boxes: readonly RedactionBox[];
  selectedBoxId: string | null;
  hoveredBoxId: string | null;
  activeStyle: RedactionStyle;
  customColor: string;
  activeTool: Tool;
  zoom: number;
  isBurned: boolean;
  burnedBlob: Blob | null;
  theme: Theme;
  isProcessing: boolean;
  progressText: string;
  /** Why the last load failed; null once a load starts or while none has failed. */
  loadFailure: LoadFailure | null;
  sanitizedResult: SanitizedResult | null;
  stripExifGps: boolean;

  /** Every PDF handle opened and not yet closed, in the order opened. */
  openDocuments: readonly PdfDocument[];
  /** The PDF as opened: the source of every burn and of text search. */
  engineDocument: PdfDocument | null;
  /** The PDF re-opened from the last burn's output; also in `openDocuments`. */
  burnedDocument: PdfDocument | null;
  /** The upright photo decoded at load: the source of every photo burn. */
  cleanPhoto: HTMLImageElement | null;
  burnedPhotoUrl: string | null;
  /** The first APP1 segment of the opened JPEG, as chosen (sanitised only when put back). */
  keptExifChunk: Uint8Array | null;
  undoStack: readonly BoxList[];
  redoStack: readonly BoxList[];
}

/** Fields a view reads; the rest of `StudioState` changes without re-rendering anything. */
export const VIEW_FIELDS = [
  "doc",
  "pdfPages",
  "currentPage",
  "photoImageElement",
  "photoBlob",
  "boxes",
  "selectedBoxId",
  "hoveredBoxId",
  "activeStyle",
  "customColor",
  "activeTool",
  "zoom",
  "isBurned",
  "burnedBlob",
  "theme",
  "isProcessing",
  "progressText",
  "loadFailure",
  "sanitizedResult",
  "stripExifGps",
  "undoStack",
  "redoStack",
] as const satisfies readonly (keyof StudioState)[];

export type StudioView = Pick<StudioState, (typeof VIEW_FIELDS)[number]>;

export function createInitialState(theme: Theme): StudioState {
  return {
    doc: null,
    pdfPages: [],
    currentPage: 1,
    photoImageElement: null,
    photoBlob: null,
    boxes: [],
    selectedBoxId: null,
    hoveredBoxId: null,
    activeStyle: "blackout",
    customColor: DEFAULT_CUSTOM_COLOR,
    activeTool: "select",
    zoom: 1,
    isBurned: false,
    burnedBlob: null,
    theme,
    isProcessing: false,
    progressText: "",
    loadFailure: null,
    sanitizedResult: null,
    stripExifGps: true,
    openDocuments: [],
    engineDocument: null,
    burnedDocument: null,
    cleanPhoto: null,
    burnedPhotoUrl: null,
    keptExifChunk: null,
    undoStack: [],
    redoStack: [],
  };
}
