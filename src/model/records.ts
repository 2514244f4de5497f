// Records shared by every producer and consumer of redaction boxes. All geometry is percent of
// the page (or photo): x and widths of its width, y and heights of its height, origin top-left.
import type { RedactionStyle } from "./redactionStyles";

/** One word of a text run; `start`/`end` are UTF-16 offsets into the run's `str` (end exclusive). */
export interface WordBox {
  start: number;
  end: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

/** One run of text on a page. */
export interface TextItem {
  str: string;
  leftPct: number;
  topPct: number;
  widthPct: number;
  heightPct: number;
  words?: WordBox[];
  /**
   * Number of delivered items joined into this run (absent: one). A joined run's `words` are its
   * pieces, and every value in it is looked for, not only the first.
   */
  itemCount?: number;
  /**
   * Where the characters of stretches of `str` lie along their baseline, where the engine could
   * tell; a match inside such a stretch is boxed over its own glyphs rather than the whole run.
   */
  glyphs?: (GlyphSpan | DeferredGlyphSpan)[];
  /**
   * Drawn invisibly (the text layer OCR lays over a scan): what shows is the picture under it,
   * whose ink need not end where this text's rectangle does.
   */
  hidden?: boolean;
}

/**
 * A stretch of a run's text with the place of each character along its baseline. Points on the
 * page as displayed (y growing downwards): character `start + i` of the run covers
 * `edges[2i]` to `edges[2i + 1]` from the origin along the writing direction, and across it the
 * band from `descent` to `ascent` (vectors from the baseline).
 */
export interface GlyphSpan {
  start: number;
  edges: number[];
  x: number;
  y: number;
  dx: number;
  dy: number;
  ascentX: number;
  ascentY: number;
  descentX: number;
  descentY: number;
  /** How far along the line an edge may lie from where `edges` puts it (points). */
  slack: number;
  /**
   * Drawn invisibly: the text layer that OCR lays over a scan, whose glyphs stand only roughly
   * where the scanned ink of their text lies.
   */
  invisible?: boolean;
  /** Size of the displayed page in points, to turn the box into percent. */
  pageWidth: number;
  pageHeight: number;
}

/**
 * A glyph span that is placed when asked: the engine keeps a page's spans as a few numbers per
 * item rather than two edges per character. Each `place()` works the span out anew; nothing of
 * it is kept.
 */
export interface DeferredGlyphSpan {
  /** Offset in the run's `str` of the span's first character. */
  readonly start: number;
  /** Number of characters it covers. */
  readonly count: number;
  place(): GlyphSpan;
  /** The same span, starting at offset `start` of a longer run. */
  movedTo(start: number): DeferredGlyphSpan;
}

/** A rectangle before its turn; `rotation` is degrees clockwise about the centre (absent = 0). */
export interface BoxRect {
  x: number;
  y: number;
  w: number;
  h: number;
  rotation?: number;
}

export type { RedactionStyle } from "./redactionStyles";

/** Fill of the "custom" style until a colour is chosen, and under any colour a box carries. */
export const DEFAULT_CUSTOM_COLOR = "#475569";

export type BoxCategory = "identity" | "financial" | "contact" | "faces" | "custom";

export type BoxType =
  | "ssn"
  | "nino"
  | "credit_card"
  | "bank_account"
  | "email"
  | "phone"
  | "face"
  | "search"
  | "custom"
  | "iban"
  | "credit-card";

export type { Tool } from "./tools";

/** One redaction zone. Boxes are values: an edit replaces the record. */
export interface RedactionBox {
  id: string;
  refCode: string;
  category: BoxCategory;
  type: BoxType;
  label: string;
  valuePreview: string;
  bbox: BoxRect;
  active: boolean;
  page: number;
  style: RedactionStyle;
  customColor?: string;
  blurRadius?: number;
  mosaicBlockSize?: number;
  /**
   * Shared by the boxes of one value broken across lines, one box per line piece. Such boxes are
   * one finding: the review panel lists them once, and turning one on or off, restyling it or
   * removing it does the same to every piece. Absent on every other box.
   */
  findingId?: string;
}

/** One Find & Redact match. */
export interface FindHit {
  page: number;
  bbox: BoxRect;
  context: string;
}

/**
 * Something a page's drawing could not show: a shaded area, a picture, text in a font that
 * failed, a form field's value or state, or a note's icon.
 */
export type UndrawnPart = "shading" | "image" | "font" | "field" | "note";

/** A page whose drawing left something out, and what. */
export interface UndrawnPage {
  page: number;
  parts: readonly UndrawnPart[];
}
