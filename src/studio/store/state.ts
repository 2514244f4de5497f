import {
  DEFAULT_CUSTOM_COLOR,
  type RedactionBox,
  type RedactionStyle,
  type Tool,
} from "../../model/records";
import type { LoadFailure, StudioDocument } from "../../intake/loadSequence";
import type { PdfDocument, PdfPage } from "../../intake/types";
import type { BoxList } from "./history";
import type { SanitizedResult } from "../../model/burnRecords";
import type { Theme } from "./types";

/** The fields the views read; a change to any of them re-renders the studio. */
export interface StudioView {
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
  undoStack: readonly BoxList[];
  redoStack: readonly BoxList[];
}

/** The resources behind the view, which no view sees; they change without re-rendering anything. */
export interface StudioResources {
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
}

/** The whole studio as one value. Operations take a state and return the next one. */
export interface StudioState extends StudioView, StudioResources {}

function initialView(theme: Theme): StudioView {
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
    undoStack: [],
    redoStack: [],
  };
}

const INITIAL_RESOURCES: StudioResources = {
  openDocuments: [],
  engineDocument: null,
  burnedDocument: null,
  cleanPhoto: null,
  burnedPhotoUrl: null,
  keptExifChunk: null,
};

/**
 * The view's keys, taken from its initial value: the compiler holds that value to exactly the
 * fields of `StudioView`, so this list can neither miss one nor name one too many.
 */
export const VIEW_FIELDS = Object.keys(initialView("light")) as readonly (keyof StudioView)[];

export function createInitialState(theme: Theme): StudioState {
  return { ...initialView(theme), ...INITIAL_RESOURCES };
}
