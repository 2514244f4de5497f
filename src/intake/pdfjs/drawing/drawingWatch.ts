// What a page's drawing left out of what it did draw. pdf.js skips a picture its worker could not
// decode, paints a shading it could not read as a flat colour and drops text in a font that
// failed, each with no more than a console warning; the drawing's own operators and objects
// tell which, once the render is done.
import type { UndrawnPart } from "../../types";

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
