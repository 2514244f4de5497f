// Where a page draws each glyph, followed through its list of drawing operations as pdf.js's
// canvas draws them: the text matrix and the current point, horizontal scaling (Tz), character
// and word spacing (Tc, Tw), rise (Ts) and every adjustment inside a TJ array are applied where
// they happen. A text item of the page's text content starts at one of these glyphs; from there
// its characters take the glyphs' own places, which an even spread of the item's advance over
// its gaps cannot give when the spacing changes inside the item.
import { PDFJS_OPS } from "../libraryCodes";
import { gStateFont, type DrawnFont, type OperatorList } from "./drawnWidths";
import type { Matrix } from "../../text/textPlacement";

/** Every glyph the page draws with text: where it starts and how far its own width reaches. */
export interface DrawnGlyphs {
  texts: string[];
  /** Start of each glyph in page space (two numbers a glyph). */
  origins: Float64Array;
  /** The glyph's own advance as a page-space vector, without the spacing after it. */
  advances: Float64Array;
  /** Fonts whose glyphs this page shows, and those it only draws invisibly (an OCR layer's). */
  shownFonts: Set<string>;
  hiddenFonts: Set<string>;
  /** Fonts whose text map sends many different glyphs to one character: their text says nothing. */
  garbledFonts: Set<string>;
}

interface TextState {
  ctm: Matrix;
  textMatrix: Matrix;
  x: number;
  y: number;
  lineX: number;
  lineY: number;
  charSpacing: number;
  wordSpacing: number;
  hScale: number;
  leading: number;
  rise: number;
  font: string | undefined;
  fontSize: number;
  renderMode: number;
}

const IDENTITY: Matrix = [1, 0, 0, 1, 0, 0];

const multiply = (m: Matrix, n: Matrix): Matrix => [
  m[0] * n[0] + m[2] * n[1],
  m[1] * n[0] + m[3] * n[1],
  m[0] * n[2] + m[2] * n[3],
  m[1] * n[2] + m[3] * n[3],
  m[0] * n[4] + m[2] * n[5] + m[4],
  m[1] * n[4] + m[3] * n[5] + m[5],
];

const asMatrix = (value: unknown): Matrix | null => {
  if (!value || typeof value !== "object") return null;
  const m = value as ArrayLike<unknown>;
  if (m.length !== 6) return null;
  const numbers = Array.from(m, Number);
  return numbers.every(Number.isFinite) ? (numbers as unknown as Matrix) : null;
};

const num = (value: unknown, fallback = 0) =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;

const freshTextState = (): TextState => ({
  ctm: IDENTITY,
  textMatrix: IDENTITY,
  x: 0,
  y: 0,
  lineX: 0,
  lineY: 0,
  charSpacing: 0,
  wordSpacing: 0,
  hScale: 1,
  leading: 0,
  rise: 0,
  font: undefined,
  fontSize: 0,
  renderMode: 0,
});

/** Applies a transform to the state's current one, where `value` is a matrix at all. */
function transform(state: TextState, value: unknown): void {
  const matrix = asMatrix(value);
  if (matrix) state.ctm = multiply(state.ctm, matrix);
}

/** Starts the text, and its first line, at the origin of `textMatrix`. */
function startText(state: TextState, textMatrix: Matrix): void {
  state.textMatrix = textMatrix;
  state.x = state.lineX = state.y = state.lineY = 0;
}

function moveText(state: TextState, x: number, y: number): void {
  state.x = state.lineX += x;
  state.y = state.lineY += y;
}

/** What an operation that sets the transform, the text position or a text parameter does. */
type TextStep = (state: TextState, args: unknown[]) => void;

const TEXT_STEPS = new Map<number, TextStep>([
  [PDFJS_OPS.transform, (state, args) => transform(state, args)],
  [PDFJS_OPS.beginText, (state) => startText(state, IDENTITY)],
  [
    PDFJS_OPS.setTextMatrix,
    (state, args) => startText(state, asMatrix(args[0]) ?? asMatrix(args) ?? IDENTITY),
  ],
  [PDFJS_OPS.moveText, (state, args) => moveText(state, num(args[0]), num(args[1]))],
  [
    PDFJS_OPS.setLeadingMoveText,
    (state, args) => {
      state.leading = num(args[1]);
      moveText(state, num(args[0]), num(args[1]));
    },
  ],
  [PDFJS_OPS.nextLine, (state) => moveText(state, 0, state.leading)],
  [PDFJS_OPS.setLeading, (state, args) => (state.leading = -num(args[0]))],
  [PDFJS_OPS.setCharSpacing, (state, args) => (state.charSpacing = num(args[0]))],
  [PDFJS_OPS.setWordSpacing, (state, args) => (state.wordSpacing = num(args[0]))],
  [PDFJS_OPS.setHScale, (state, args) => (state.hScale = num(args[0], 100) / 100)],
  [PDFJS_OPS.setTextRenderingMode, (state, args) => (state.renderMode = num(args[0]))],
  [PDFJS_OPS.setTextRise, (state, args) => (state.rise = num(args[0]))],
  [
    PDFJS_OPS.setFont,
    (state, args) => {
      state.font = typeof args[0] === "string" ? args[0] : undefined;
      state.fontSize = num(args[1]);
    },
  ],
  [
    PDFJS_OPS.setGState,
    (state, args) => {
      const set = gStateFont(args[0]);
      if (!set) return;
      state.font = set.name;
      state.fontSize = num(set.size);
    },
  ],
]);

interface ShownGlyph {
  unicode?: unknown;
  width?: unknown;
  isSpace?: unknown;
  fontChar?: unknown;
}

/** By font, each text its glyphs give with the glyphs (their font characters) that give it. */
type GlyphCodes = Map<string, Map<string, Set<string>>>;

/** What the walk through a page's list has found so far. */
interface FoundGlyphs {
  texts: string[];
  origins: number[];
  advances: number[];
  shownFonts: Set<string>;
  hiddenFonts: Set<string>;
  codes: GlyphCodes;
}

/** Different glyphs that one character must stand for before the font's text map is not believed. */
const GARBLED_GLYPHS = 4;

/** Counts the glyph under the text it gives in its font, where it gives any but blanks. */
function tallyCode(codes: GlyphCodes, font: string, shown: ShownGlyph): void {
  if (typeof shown.unicode !== "string" || typeof shown.fontChar !== "string") return;
  if (!shown.unicode.trim()) return;
  const byText = codes.get(font) ?? new Map<string, Set<string>>();
  codes.set(font, byText);
  const glyphsOf = byText.get(shown.unicode) ?? new Set<string>();
  byText.set(shown.unicode, glyphsOf.add(shown.fontChar));
}

/**
 * The fonts whose drawn glyphs mostly read as one character: at least `GARBLED_GLYPHS` different
 * glyphs, and over half of all the font's glyphs, give the same text (a map that sends every code
 * to "A", say), so the text read from them is not what the page shows.
 */
function garbledOf(codes: GlyphCodes): Set<string> {
  const garbled = new Set<string>();
  for (const [font, byText] of codes) {
    let all = 0;
    let most = 0;
    for (const glyphs of byText.values()) {
      all += glyphs.size;
      most = Math.max(most, glyphs.size);
    }
    if (most >= GARBLED_GLYPHS && most * 2 > all) garbled.add(font);
  }
  return garbled;
}

/**
 * Follows one text-showing operation's glyphs (and the adjustments between them) from the current
 * point, which it leaves past them. Their places are kept where `placed` and the font allow.
 */
function showText(
  state: TextState,
  glyphs: readonly unknown[],
  fontOf: (name: string) => DrawnFont | undefined,
  placed: boolean,
  found: FoundGlyphs,
): void {
  // Modes 3 and 7 neither fill nor stroke.
  if (state.font !== undefined) {
    (state.renderMode % 4 === 3 ? found.hiddenFonts : found.shownFonts).add(state.font);
  }
  const font = state.font === undefined ? undefined : fontOf(state.font);
  const scale = num(font?.fontMatrix?.[0], 0.001);
  const size = state.fontSize;
  const follow = placed && !!font && !font.vertical && size > 0;
  const m = multiply(state.ctm, state.textMatrix);
  const h = state.hScale;
  let along = 0;
  for (const glyph of glyphs) {
    if (typeof glyph === "number") {
      along -= (glyph * size) / 1000;
      continue;
    }
    if (!glyph || typeof glyph !== "object") continue;
    const shown = glyph as ShownGlyph;
    const width = num(shown.width) * scale * size;
    if (state.font !== undefined) tallyCode(found.codes, state.font, shown);
    if (follow && typeof shown.unicode === "string" && shown.unicode.length > 0) {
      const x = state.x + along * h;
      const y = state.y + state.rise;
      found.texts.push(shown.unicode);
      found.origins.push(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
      found.advances.push(m[0] * width * h, m[1] * width * h);
    }
    along += width + (shown.isSpace ? state.wordSpacing : 0) + state.charSpacing;
  }
  state.x += along * h;
}

/**
 * The glyphs of `list` in drawing order. Text inside annotations is left out (the page's text
 * content holds none of it), and so is text in a font written down the page or at a negative
 * size, which this reading does not follow.
 */
export function drawnGlyphsOf(
  list: OperatorList,
  fontOf: (name: string) => DrawnFont | undefined,
): DrawnGlyphs {
  const found: FoundGlyphs = {
    texts: [],
    origins: [],
    advances: [],
    shownFonts: new Set(),
    hiddenFonts: new Set(),
    codes: new Map(),
  };
  let state = freshTextState();
  const saved: TextState[] = [];
  let annotations = 0;
  list.fnArray.forEach((fn, i) => {
    const args = (list.argsArray[i] as unknown[] | null | undefined) ?? [];
    switch (fn) {
      case PDFJS_OPS.save:
      case PDFJS_OPS.beginGroup:
        saved.push({ ...state });
        break;
      case PDFJS_OPS.paintFormXObjectBegin:
        saved.push({ ...state });
        transform(state, args[0]);
        break;
      case PDFJS_OPS.restore:
      case PDFJS_OPS.paintFormXObjectEnd:
      case PDFJS_OPS.endGroup:
        if (saved.length > 0) state = saved.pop()!;
        break;
      case PDFJS_OPS.beginAnnotation:
        annotations++;
        break;
      case PDFJS_OPS.endAnnotation:
        annotations = Math.max(0, annotations - 1);
        break;
      case PDFJS_OPS.showText:
      case PDFJS_OPS.showSpacedText:
      case PDFJS_OPS.nextLineShowText:
      case PDFJS_OPS.nextLineSetSpacingShowText: {
        const glyphs = args[args.length - 1];
        if (Array.isArray(glyphs)) showText(state, glyphs, fontOf, annotations === 0, found);
        break;
      }
      default:
        TEXT_STEPS.get(fn)?.(state, args);
    }
  });
  return {
    texts: found.texts,
    origins: Float64Array.from(found.origins),
    advances: Float64Array.from(found.advances),
    shownFonts: found.shownFonts,
    hiddenFonts: found.hiddenFonts,
    garbledFonts: garbledOf(found.codes),
  };
}
