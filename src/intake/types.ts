import type { RedactionBox, RedactionStyle, TextItem, UndrawnPart } from "../model/records";

export type { UndrawnPage, UndrawnPart } from "../model/records";

/** A page's raster; `undrawn` names what its drawing left out (nothing, when absent or empty). */
export type PageCanvas = HTMLCanvasElement & { undrawn?: readonly UndrawnPart[] };

/**
 * Why a page's text could not be read: it has none, its font's text map sends many glyphs to
 * one character, or its only text is an invisible layer over what it draws.
 */
export type UnreadText = "none" | "garbled" | "hidden";

/** A page whose text could not be read, and why. */
export interface UnreadPage {
  page: number;
  reason: UnreadText;
}

/** One page of an open PDF. Sizes are points at scale 1, the page's own rotation applied. */
export interface PdfPage {
  pageNumber: number;
  width: number;
  height: number;
  detectedBoxes: RedactionBox[];
  textItems: TextItem[];
  /** Set where the page's text could not be read, so that the user reviews it by eye. */
  unreadText?: UnreadText;
  /**
   * A new canvas on every call, owned by the caller (release it by zeroing width and height).
   * Aborting `signal` stops a render under way where the engine can, which then rejects.
   */
  renderPage: (scale?: number, signal?: AbortSignal) => Promise<PageCanvas>;
}

export type PdfEngineName = "native" | "pdfjs";

/** An open PDF; `close` never throws and acts only once. */
export interface PdfDocument {
  numPages: number;
  pages: PdfPage[];
  engine: PdfEngineName;
  close: () => void;
  /**
   * The same document opened once more for one burn, where the engine keeps state between
   * renders: its pages are drawn from a state no earlier render has touched (a page drawn and
   * released before may come back without its images). The caller closes it after the burn.
   */
  openForBurn?: (signal?: AbortSignal) => Promise<PdfDocument>;
  /** Opens the next burn's copy ahead, for a studio that is idle; closed with the document. */
  prepareForBurn?: () => void;
}

/** How an open is watched and called off. */
export interface OpenPdfOptions {
  /** Aborting it ends the open with a `CancelledError` and releases what it opened. */
  signal?: AbortSignal;
  /** Called as each page's text is read, before that page is scanned. */
  onPage?: (page: number, total: number) => void;
}

/**
 * The boxes proposed for one page's text. The stage that finds sensitive items hands it to the
 * engines, which call it once for each page, in order, as the page's text is read.
 */
export type PageScan = (items: readonly TextItem[], pageNumber: number) => RedactionBox[];

/** The application's opener: the engines with the page scan in the given style. */
export type OpenPdf = (
  file: Blob,
  style: RedactionStyle,
  options?: OpenPdfOptions,
) => Promise<PdfDocument>;
