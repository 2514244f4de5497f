// Glyph widths as the page draws them. The list of what a page draws holds every text-showing
// operation's glyphs, each with the text it stands for and its advance in the font's glyph
// space; the font is the one set before it. pdf.js's canvas advances by that width times the
// font matrix, and its text content measures items with the same numbers, so a table of them
// places an item's glyphs exactly. A font's table grows with every page listed and knows only
// the glyphs drawn so far.
import { PDFJS_OPS } from "../libraryCodes";
import type { WidthTable } from "./glyphSpans";

/** What the font object that pdf.js hands the page tells about how its glyphs advance. */
export interface DrawnFont {
  fontMatrix?: readonly number[];
  vertical?: boolean;
}

/** Each font's table by the name pdf.js loaded it under; null where its widths cannot be told. */
export type FontTables = Map<string, WidthTable | null>;

/** Longest text one glyph stands for that a table keeps (ligatures such as "ffi"). */
const MAX_CLUSTER = 3;

export interface OperatorList {
  fnArray: readonly number[];
  argsArray: readonly unknown[];
}

interface DrawnGlyph {
  unicode?: unknown;
  width?: unknown;
}

interface GStateFont {
  name: string | undefined;
  size: unknown;
}

/**
 * The font that a graphics state's parameters set, by its last "Font" entry: its name (none where
 * the entry names none) and its size as given; null where they set no font.
 */
export function gStateFont(parameters: unknown): GStateFont | null {
  let set: GStateFont | null = null;
  for (const entry of Array.isArray(parameters) ? (parameters as unknown[]) : []) {
    if (!Array.isArray(entry) || entry[0] !== "Font") continue;
    const value = entry[1] as unknown[] | undefined;
    set = { name: typeof value?.[0] === "string" ? value[0] : undefined, size: value?.[1] };
  }
  return set;
}

/**
 * The glyphs each font draws in `list`, by font name: text and width in glyph space. The font
 * follows the canvas's graphics state: a save, a form or a group keeps it, the matching restore
 * brings it back, and an annotation starts with none.
 */
export function glyphsByFont(list: OperatorList): Map<string, DrawnGlyph[]> {
  const byFont = new Map<string, DrawnGlyph[]>();
  const saved: (string | undefined)[] = [];
  let font: string | undefined;
  list.fnArray.forEach((fn, i) => {
    const args = list.argsArray[i] as unknown[] | null | undefined;
    switch (fn) {
      case PDFJS_OPS.save:
      case PDFJS_OPS.paintFormXObjectBegin:
      case PDFJS_OPS.beginGroup:
        saved.push(font);
        break;
      case PDFJS_OPS.restore:
      case PDFJS_OPS.paintFormXObjectEnd:
      case PDFJS_OPS.endGroup:
        if (saved.length > 0) font = saved.pop();
        break;
      case PDFJS_OPS.beginAnnotation:
      case PDFJS_OPS.endAnnotation:
        saved.length = 0;
        font = undefined;
        break;
      case PDFJS_OPS.setFont:
        font = typeof args?.[0] === "string" ? args[0] : undefined;
        break;
      case PDFJS_OPS.setGState: {
        const set = gStateFont(args?.[0]);
        if (set) font = set.name;
        break;
      }
      case PDFJS_OPS.showText:
      case PDFJS_OPS.showSpacedText:
      case PDFJS_OPS.nextLineShowText:
      case PDFJS_OPS.nextLineSetSpacingShowText: {
        const glyphs = args?.[args.length - 1];
        if (font === undefined || !Array.isArray(glyphs)) break;
        const drawn = byFont.get(font) ?? [];
        for (const glyph of glyphs) {
          if (glyph && typeof glyph === "object") drawn.push(glyph as DrawnGlyph);
        }
        byFont.set(font, drawn);
        break;
      }
    }
  });
  return byFont;
}

/**
 * Adds what `list` draws to the tables. A font drawn as pictures (Type3) advances by its widths
 * through its own font matrix as any other does. A font written down the page, one whose matrix
 * does not advance, or one whose object did not arrive gets no table. A text that the same font draws at two
 * widths (an encoding's duplicates) gets none either, so its items stay boxed whole.
 */
export function addDrawnWidths(
  tables: FontTables,
  byFont: ReadonlyMap<string, readonly DrawnGlyph[]>,
  fontOf: (name: string) => DrawnFont | undefined,
): void {
  for (const [name, glyphs] of byFont) {
    if (tables.get(name) === null) continue;
    const font = fontOf(name);
    const scale = font?.fontMatrix?.[0] ?? 0.001;
    if (!font || font.vertical || !(scale > 0)) {
      tables.set(name, null);
      continue;
    }
    const table: WidthTable = tables.get(name) ?? new Map();
    for (const glyph of glyphs) {
      if (typeof glyph.unicode !== "string" || glyph.unicode.length === 0) continue;
      const width =
        typeof glyph.width === "number" && Number.isFinite(glyph.width) ? glyph.width * scale : NaN;
      for (const form of new Set([glyph.unicode, glyph.unicode.normalize("NFKC")])) {
        const known = table.get(form);
        if (known === undefined || (known !== width && !Number.isNaN(known))) {
          table.set(form, known === undefined ? width : NaN);
          table.version = (table.version ?? 0) + 1;
        }
        table.longest = Math.max(table.longest ?? 1, Math.min(form.length, MAX_CLUSTER));
      }
    }
    tables.set(name, table);
  }
}
