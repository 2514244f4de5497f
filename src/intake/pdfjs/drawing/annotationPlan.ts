// What a page's drawing left out among its annotations. pdf.js draws into the canvas only the
// annotations that have a usable appearance; the rest it leaves to its HTML layers, which a burned
// picture has none of. They are read back here from the page's annotation records: frames, check
// marks, link borders and notes' icons are drawn in their stead, the rest is named.
import { ANNOTATION_BORDER_STYLES, ANNOTATION_FLAGS, ANNOTATION_TYPES } from "../libraryCodes";
import { noteIconOf, type NoteIcon } from "./noteIcons";
import type { UndrawnPart } from "../../types";
import type { Rgb } from "../types";

const { TEXT: TEXT_NOTE, LINK, FILEATTACHMENT: FILE_ATTACHMENT, WIDGET } = ANNOTATION_TYPES;
/** Annotation flags that keep an annotation off the screen. */
const { HIDDEN, NOVIEW: NO_VIEW } = ANNOTATION_FLAGS;
const { DASHED, BEVELED, INSET, UNDERLINE } = ANNOTATION_BORDER_STYLES;
const BORDER_STYLES: Record<number, FallbackBorder["style"]> = {
  [DASHED]: "dashed",
  [BEVELED]: "beveled",
  [INSET]: "inset",
  [UNDERLINE]: "underline",
};

/** The fields of a pdf.js annotation record that decide how it looks. */
export interface AnnotationLook {
  id: string;
  annotationType: number;
  annotationFlags?: number;
  rect?: readonly number[] | null;
  hasAppearance?: boolean;
  fieldType?: string | null;
  checkBox?: boolean;
  radioButton?: boolean;
  pushButton?: boolean;
  fieldValue?: unknown;
  exportValue?: unknown;
  buttonValue?: unknown;
  borderStyle?: { width: number; style?: number; dashArray?: readonly number[] } | null;
  borderColor?: ArrayLike<number> | null;
  backgroundColor?: ArrayLike<number> | null;
  /** A note's or an attachment's colour, and the icon it names. */
  color?: ArrayLike<number> | null;
  name?: string;
  /** An attachment icon's opacity. */
  fillAlpha?: number | null;
  noRotate?: boolean;
}

export interface FallbackBorder {
  /** In points. */
  width: number;
  color: Rgb;
  /**
   * "underline" draws the lower edge only; "beveled" looks raised and "inset" pressed in, each
   * with its upper and left sides in one shade of the colour and its lower and right in another.
   * The dash pattern is in points.
   */
  style: "solid" | "dashed" | "underline" | "beveled" | "inset";
  dash: readonly number[];
}

/** One widget or link drawn from its own properties, in PDF page space. */
export interface FallbackDrawing {
  rect: readonly [number, number, number, number];
  shape: "box" | "circle";
  fill: Rgb | null;
  border: FallbackBorder | null;
  mark: "tick" | "dot" | null;
}

export interface AnnotationPlan {
  drawings: FallbackDrawing[];
  icons: NoteIcon[];
  undrawn: UndrawnPart[];
}

/** The colour of a note that names none. */
const NOTE_YELLOW: Rgb = [255, 255, 0];

/** The frame round a tick or a dot whose button has no colours of its own: a thin grey line. */
const PLAIN_FRAME: FallbackBorder = { width: 1, color: [118, 118, 118], style: "solid", dash: [] };

function rgbOf(color: ArrayLike<number> | null | undefined): Rgb | null {
  return color && color.length >= 3 ? [color[0], color[1], color[2]] : null;
}

function borderOf(look: AnnotationLook, fallbackWidth: number): FallbackBorder | null {
  const color = rgbOf(look.borderColor);
  const width = look.borderStyle?.width || fallbackWidth;
  if (!color || width <= 0) return null;
  const style = look.borderStyle?.style;
  const dash = style === DASHED ? (look.borderStyle?.dashArray ?? [3]) : [];
  return {
    width,
    color,
    style: (style !== undefined && BORDER_STYLES[style]) || "solid",
    dash: [...dash],
  };
}

function hasValue(value: unknown): boolean {
  if (Array.isArray(value)) return value.some((entry) => hasValue(entry));
  return typeof value === "string" && value !== "" && value !== "Off";
}

function pageRect(look: AnnotationLook): FallbackDrawing["rect"] | null {
  const rect = look.rect;
  if (!rect || rect.length !== 4 || !rect.every(Number.isFinite)) return null;
  const [x1, y1, x2, y2] = rect;
  const box = [Math.min(x1, x2), Math.min(y1, y2), Math.max(x1, x2), Math.max(y1, y2)] as const;
  return box[2] > box[0] && box[3] > box[1] ? box : null;
}

/**
 * What to draw, and what to name, for the annotations the drawing left out (`drawn` holds the
 * ids it drew). A field whose value cannot be shown and a note whose icon cannot be drawn are
 * named; frames, states, link borders and notes' icons are drawn.
 */
export function planAnnotations(
  annotations: readonly AnnotationLook[],
  drawn: ReadonlySet<string>,
): AnnotationPlan {
  const drawings: FallbackDrawing[] = [];
  const icons: NoteIcon[] = [];
  const undrawn = new Set<UndrawnPart>();
  for (const look of annotations) {
    const note = look.annotationType === TEXT_NOTE || look.annotationType === FILE_ATTACHMENT;
    // A note is drawn apart from the page in the viewer, so its drawing opens even when it has
    // nothing in it: only one with an appearance of its own was drawn.
    const drawnHere = drawn.has(look.id) && !(note && look.hasAppearance === false);
    if (drawnHere || (look.annotationFlags ?? 0) & (HIDDEN | NO_VIEW)) continue;
    const rect = pageRect(look);
    if (note) {
      const icon = noteIconOf(look.name, look.annotationType === FILE_ATTACHMENT);
      // The HTML layer shows no icon for an attachment that is wholly transparent.
      const opacity = look.fillAlpha ?? 1;
      if (opacity === 0) continue;
      if (!rect || !icon) undrawn.add("note");
      else {
        const color = rgbOf(look.color) ?? NOTE_YELLOW;
        icons.push({ rect, icon, color, opacity, upright: look.noRotate === true });
      }
      continue;
    }
    if (!rect) continue;
    const fill = rgbOf(look.backgroundColor);
    switch (look.annotationType) {
      case LINK: {
        const border = borderOf(look, 0);
        if (border) drawings.push({ rect, shape: "box", fill: null, border, mark: null });
        break;
      }
      case WIDGET:
        if (look.checkBox) {
          const checked = hasValue(look.fieldValue) && look.fieldValue === look.exportValue;
          // A box without colours of its own is framed only round its tick: many forms draw
          // nothing at all for a box that is off.
          const border = borderOf(look, 1) ?? (checked ? PLAIN_FRAME : null);
          if (checked || fill || border) {
            drawings.push({ rect, shape: "box", fill, border, mark: checked ? "tick" : null });
          }
        } else if (look.radioButton) {
          // Without an appearance a button names no state of its own, so a group's value
          // cannot say which of its buttons is the chosen one; the button is shown and named.
          const known = typeof look.buttonValue === "string";
          const checked = known && look.fieldValue === look.buttonValue;
          const lost = !known && hasValue(look.fieldValue);
          if (lost) undrawn.add("field");
          const border = borderOf(look, 1) ?? (checked || lost ? PLAIN_FRAME : null);
          if (checked || fill || border) {
            drawings.push({ rect, shape: "circle", fill, border, mark: checked ? "dot" : null });
          }
        } else if (look.fieldType === "Tx" || look.fieldType === "Ch") {
          const border = borderOf(look, 1);
          if (fill || border) drawings.push({ rect, shape: "box", fill, border, mark: null });
          if (hasValue(look.fieldValue)) undrawn.add("field");
        }
        break;
      default:
        break;
    }
  }
  return { drawings, icons, undrawn: [...undrawn] };
}
