// What a page's drawing left out. pdf.js draws into the canvas only what has a usable
// appearance and what its worker could read; the rest it leaves to its HTML layers, which a
// burned picture has none of, or drops with a console warning. Both are read back here from
// the drawing's own operators and objects and from the page's annotation records: frames,
// check marks, link borders and notes' icons are drawn in their stead, the rest is named.
import { noteIconOf, type NoteIcon } from "./noteIcons";
import type { UndrawnPart } from "../../types";

/** Annotation kinds, as pdf.js numbers them. */
const TEXT_NOTE = 1;
const LINK = 2;
const FILE_ATTACHMENT = 17;
const WIDGET = 20;
/** Annotation flags that keep an annotation off the screen. */
const HIDDEN = 0x02;
const NO_VIEW = 0x20;
/** pdf.js's border styles. */
const DASHED = 2;
const BEVELED = 3;
const INSET = 4;
const UNDERLINE = 5;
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

export type Rgb = readonly [number, number, number];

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

/** The operator numbers the watch reads (pdf.js's `OPS`). */
export interface DrawingOps {
  setFont: number;
  showText: number;
  showSpacedText: number;
  nextLineShowText: number;
  nextLineSetSpacingShowText: number;
  setFillColorN: number;
  setStrokeColorN: number;
  shadingFill: number;
  beginAnnotation: number;
  paintImageXObject: number;
  paintImageXObjectRepeat: number;
}

/** A pool of pdf.js objects: the page's own, or the document's shared ones ("g_" ids). */
export interface ObjectPool {
  has(id: string): boolean;
  get(id: string): unknown;
}

export interface DrawingWatch {
  /** The render's operator filter: it sees every operator and lets every one through. */
  see: (index: number, list: { fnArray: number[]; argsArray: unknown[] }) => boolean;
  /** The ids of the annotations the drawing drew. */
  drawnAnnotations: Set<string>;
  /** What the drawn objects say once the render is done: pictures, shadings, fonts missing. */
  shortfalls: (objects: ObjectPool, shared: ObjectPool) => UndrawnPart[];
}

/** An operator list as pdf.js hands it over: the page's own, or a Type3 glyph's. */
interface OperatorList {
  fnArray: number[];
  argsArray: unknown[];
}

/** The fonts text was shown in, each with the Type3 glyphs it showed (by their procedure names). */
type FontsShown = Map<string, Set<string>>;

/** Follows the font through a list's operators and collects what text was shown in. */
function textWatch(ops: DrawingOps) {
  const showing = new Set([
    ops.showText,
    ops.showSpacedText,
    ops.nextLineShowText,
    ops.nextLineSetSpacingShowText,
  ]);
  const shown: FontsShown = new Map();
  let font: string | null = null;
  const step = (fn: number, args: unknown[]) => {
    if (fn === ops.setFont && typeof args[0] === "string") font = args[0];
    else if (showing.has(fn) && font) {
      const glyphs = shown.get(font) ?? new Set<string>();
      shown.set(font, glyphs);
      for (const arg of args) {
        if (!Array.isArray(arg)) continue;
        for (const glyph of arg as { operatorListId?: unknown }[]) {
          if (typeof glyph?.operatorListId === "string") glyphs.add(glyph.operatorListId);
        }
      }
    }
  };
  return { step, shown, showing };
}

function textShownIn(list: OperatorList, ops: DrawingOps): FontsShown {
  const watch = textWatch(ops);
  list.fnArray.forEach((fn, i) => watch.step(fn, (list.argsArray[i] ?? []) as unknown[]));
  return watch.shown;
}

/** A Type3 font's glyph procedures, each its own operator list. */
function glyphProceduresOf(font: unknown): Map<string, OperatorList> | null {
  const procedures = (font as { charProcOperatorList?: unknown } | null)?.charProcOperatorList;
  return procedures instanceof Map ? (procedures as Map<string, OperatorList>) : null;
}

/** Watches one render's operators; ask `shortfalls` after it finished, before the page's cleanup. */
export function watchDrawing(ops: DrawingOps): DrawingWatch {
  let next = 0;
  const images = new Set<string>();
  const patterns = new Set<string>();
  const text = textWatch(ops);
  const drawnAnnotations = new Set<string>();
  const see: DrawingWatch["see"] = (index, list) => {
    // The canvas asks again for an operator it paused at; each is read once.
    if (index < next) return true;
    next = index + 1;
    const fn = list.fnArray[index];
    const args = (list.argsArray[index] ?? []) as unknown[];
    if (fn === ops.setFont || text.showing.has(fn)) text.step(fn, args);
    else if (fn === ops.paintImageXObject || fn === ops.paintImageXObjectRepeat) {
      if (typeof args[0] === "string") images.add(args[0]);
    } else if (fn === ops.shadingFill) {
      if (typeof args[0] === "string") patterns.add(args[0]);
    } else if (fn === ops.setFillColorN || fn === ops.setStrokeColorN) {
      if (args[0] === "Shading" && typeof args[1] === "string") patterns.add(args[1]);
    } else if (fn === ops.beginAnnotation && typeof args[0] === "string") {
      drawnAnnotations.add(args[0]);
    }
    return true;
  };
  const shortfalls = (objects: ObjectPool, shared: ObjectPool) => {
    const read = (id: string) => {
      const pool = id.startsWith("g_") ? shared : objects;
      return pool.has(id) ? { value: pool.get(id) } : null;
    };
    const found: UndrawnPart[] = [];
    // An image the worker could not decode arrives as nothing and is skipped.
    const missing = (id: string) => {
      const entry = read(id);
      return entry !== null && entry.value == null;
    };
    if ([...images].some(missing)) found.push("image");
    // A shading it cannot read becomes a placeholder, which the canvas paints as a flat colour.
    const placeholder = (id: string) => {
      const ir = read(id)?.value;
      return Array.isArray(ir) && ir[0] === "Dummy";
    };
    if ([...patterns].some(placeholder)) found.push("shading");
    // A font that failed arrives as its error text instead of a font, and its text is not drawn.
    // A Type3 glyph is a little drawing of its own, which may show text in fonts of its own;
    // the canvas draws it without passing its operators by the watch, so they are read here.
    const visited = new Set<string>();
    const lostText = (shown: FontsShown): boolean =>
      [...shown].some(([font, glyphs]) => {
        const value = read(font)?.value;
        if (typeof value === "string") return true;
        const procedures = glyphProceduresOf(value);
        if (!procedures) return false;
        return [...glyphs].some((glyph) => {
          const key = `${font} ${glyph}`;
          if (visited.has(key)) return false;
          visited.add(key);
          const list = procedures.get(glyph);
          return list !== undefined && lostText(textShownIn(list, ops));
        });
      });
    if (lostText(text.shown)) found.push("font");
    return found;
  };
  return { see, drawnAnnotations, shortfalls };
}
