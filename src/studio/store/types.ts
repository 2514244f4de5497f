import type {
  BoxCategory,
  BoxRect,
  FindHit,
  RedactionBox,
  RedactionStyle,
  Tool,
} from "../../model/records";
import type { LoadFailure, LoadOutcome, StudioDocument } from "../../intake/loadSequence";
import type { PdfPage, UndrawnPage } from "../../intake/types";

export type Theme = "light" | "dark";

/** What a burn is given besides the boxes. */
export interface BurnOptions {
  firmName?: string;
}

/** The outcome of one successful burn; the store keeps it whole and never looks inside. */
export interface SanitizedResult {
  blob: Blob;
  downloadUrl: string;
  filename: string;
  redactedSha256: string;
  originalSha256: string;
  totalBoxesApplied: number;
  durationMs: number;
  certificateJson: string;
  timestamp: string;
  /** The pages of a burned PDF whose drawing left something out, in page order; [] for photos. */
  undrawnPages: readonly UndrawnPage[];
}

/**
 * How a burn ended: its result is installed; it failed; the boxes or the metadata mode changed
 * while it ran, so it was dropped; it was cancelled, or its document closed meanwhile; or there
 * was nothing to burn.
 */
export type BurnOutcome =
  | { status: "burned"; result: SanitizedResult }
  | { status: "failed" | "stale" | "cancelled" | "no-document" };

/** The one object the application root reads: every field and operation of the studio. */
export interface StudioStore {
  doc: StudioDocument | null;
  pdfPages: readonly PdfPage[];
  currentPage: number;
  setCurrentPage: (page: number) => void;
  photoImageElement: HTMLImageElement | null;
  photoBlob: Blob | null;
  boxes: readonly RedactionBox[];
  selectedBoxId: string | null;
  setSelectedBoxId: (id: string | null) => void;
  hoveredBoxId: string | null;
  setHoveredBoxId: (id: string | null) => void;
  activeStyle: RedactionStyle;
  setActiveStyle: (style: RedactionStyle) => void;
  customColor: string;
  setCustomColor: (color: string) => void;
  activeTool: Tool;
  setActiveTool: (tool: Tool) => void;
  zoom: number;
  setZoom: (zoom: number) => void;
  isBurned: boolean;
  burnedBlob: Blob | null;
  theme: Theme;
  setTheme: (theme: Theme) => void;
  isProcessing: boolean;
  progressText: string;
  loadFailure: LoadFailure | null;
  sanitizedResult: SanitizedResult | null;
  stripExifGps: boolean;
  setStripExifGps: (strip: boolean) => void;
  toggleStripExifGps: () => void;
  /** Settles when the load has ended, with how it ended; never rejects. */
  handleLoadFile: (file: File) => Promise<LoadOutcome>;
  /** Calls off the running load: the start screen is usable again at once. */
  cancelLoad: () => void;
  toggleBoxActive: (id: string) => void;
  removeBox: (id: string) => void;
  clearAllBoxes: () => void;
  approveAllInCategory: (category: BoxCategory) => void;
  dismissAllInCategory: (category: BoxCategory) => void;
  updateBoxBBox: (id: string, bbox: BoxRect) => void;
  updateBoxStyle: (id: string, style: RedactionStyle, color?: string | null) => void;
  applyStyleToAll: (style: RedactionStyle, color?: string | null) => void;
  undo: () => void;
  redo: () => void;
  canUndo: boolean;
  canRedo: boolean;
  pushHistorySnapshot: () => void;
  addCustomBox: (page: number, bbox: BoxRect) => void;
  burnRedactions: (options?: BurnOptions) => Promise<SanitizedResult | null>;
  /** The same burn as `burnRedactions`, telling how it ended. */
  runBurn: (options?: BurnOptions) => Promise<BurnOutcome>;
  /** Calls off the running burn; the document and its boxes stay as they are. */
  cancelBurn: () => void;
  searchText: (term: string) => FindHit[];
  addSearchBoxes: (hits: readonly FindHit[], term: string) => number;
  resetStudio: () => void;
}

/** The keys of `StudioStore` in the order the store hands them out. */
export const STUDIO_STORE_KEYS = [
  "doc",
  "pdfPages",
  "currentPage",
  "setCurrentPage",
  "photoImageElement",
  "photoBlob",
  "boxes",
  "selectedBoxId",
  "setSelectedBoxId",
  "hoveredBoxId",
  "setHoveredBoxId",
  "activeStyle",
  "setActiveStyle",
  "customColor",
  "setCustomColor",
  "activeTool",
  "setActiveTool",
  "zoom",
  "setZoom",
  "isBurned",
  "burnedBlob",
  "theme",
  "setTheme",
  "isProcessing",
  "progressText",
  "loadFailure",
  "sanitizedResult",
  "stripExifGps",
  "setStripExifGps",
  "toggleStripExifGps",
  "handleLoadFile",
  "cancelLoad",
  "toggleBoxActive",
  "removeBox",
  "clearAllBoxes",
  "approveAllInCategory",
  "dismissAllInCategory",
  "updateBoxBBox",
  "updateBoxStyle",
  "applyStyleToAll",
  "undo",
  "redo",
  "canUndo",
  "canRedo",
  "pushHistorySnapshot",
  "addCustomBox",
  "burnRedactions",
  "runBurn",
  "cancelBurn",
  "searchText",
  "addSearchBoxes",
  "resetStudio",
] as const satisfies readonly (keyof StudioStore)[];
