// Records shared by every producer and consumer of redaction boxes. All geometry is percent of
// the page (or photo): x and widths of its width, y and heights of its height, origin top-left.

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
}

/** A rectangle before its turn; `rotation` is degrees clockwise about the centre (absent = 0). */
export interface BoxRect {
  x: number;
  y: number;
  w: number;
  h: number;
  rotation?: number;
}

export type RedactionStyle = "blackout" | "whiteout" | "custom" | "blur" | "mosaic";
export const REDACTION_STYLES: readonly RedactionStyle[] = [
  "blackout",
  "whiteout",
  "custom",
  "blur",
  "mosaic",
];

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

export type Tool = "select" | "draw" | "pan";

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
}

/** One Find & Redact match. */
export interface FindHit {
  page: number;
  bbox: BoxRect;
  context: string;
}
