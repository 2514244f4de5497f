// Where each character of a text item lies along its baseline. pdf.js reports an item's text, its
// transform and its whole advance; the list of what a page draws gives the widths of the glyphs
// its fonts drew (drawnWidths.ts). Between glyphs the item's advance also holds what the text
// state and the producer added: character and word spacing, kerning in TJ arrays, and the gaps
// that pdf.js wrote as blanks (a gap of 0.1 to 0.6 font sizes; a smaller one is no character at
// all). What the widths leave of the advance is spread over those gaps; how exactly that fits is
// the span's slack, which a box over some of the characters is widened by.
import type { Matrix, PageView } from "./textPlacement";
import type { GlyphSpan } from "../model/records";

export interface RawGlyphItem {
  str: string;
  transform: Matrix;
  width: number;
}

const ASCENT = 0.92;
const DESCENT = 0.25;
/** Gaps that pdf.js writes as a blank lie between these, in font sizes; smaller ones as nothing. */
const BLANK_GAP_MIN_EM = 0.1;
const BLANK_GAP_MAX_EM = 0.6;
/** Least slack along the line, in font sizes: kerning the spread cannot place, ink past advance. */
const SLACK_EM = 0.1;
/** Tracking below this (font sizes per gap) is read as rounding, not as character spacing. */
const TRACKING_NOISE_EM = 0.03;

/** Glyph advance (in font sizes) of every text a font's glyphs stand for, as far as known. */
export type WidthTable = Map<string, number> & { longest?: number };

const linear = (m: Matrix, x: number, y: number): [number, number] => [
  m[0] * x + m[2] * y,
  m[1] * x + m[3] * y,
];

/** One glyph (one or more characters) or a blank that pdf.js wrote for a gap. */
interface Token {
  from: number;
  to: number;
  /** Advance in page units; NaN for a blank. */
  advance: number;
}

function tokenize(str: string, table: WidthTable, unit: number): Token[] | null {
  const tokens: Token[] = [];
  for (let i = 0; i < str.length;) {
    if (str[i] === " ") {
      tokens.push({ from: i, to: i + 1, advance: NaN });
      i++;
      continue;
    }
    let found = 0;
    let width = NaN;
    for (let length = Math.min(table.longest ?? 1, str.length - i); length > 0; length--) {
      const known = table.get(length === 1 ? str[i] : str.slice(i, i + length));
      if (known !== undefined) {
        found = length;
        width = known;
        break;
      }
    }
    if (!found || !Number.isFinite(width)) return null;
    tokens.push({ from: i, to: i + found, advance: width * unit });
    i += found;
  }
  return tokens;
}

/** Whether the table knows every glyph of `text`, so that an item of it can be placed. */
export function knowsText(table: WidthTable, text: string): boolean {
  return tokenize(text, table, 1) !== null;
}

/** Whether a reading of the gaps is one that pdf.js could have made this item from. */
function fits(tight: number, wide: number, blankGaps: number, size: number): boolean {
  if (tight < -0.25 * size || tight > BLANK_GAP_MIN_EM * 1.1 * size) return false;
  return (
    blankGaps === 0 ||
    (wide >= BLANK_GAP_MIN_EM * 0.9 * size && wide <= BLANK_GAP_MAX_EM * 1.1 * size)
  );
}

/**
 * How the advance the widths leave (`rest`) falls on the gaps: `tight` on each gap between two
 * glyphs, `wide` on each gap that pdf.js wrote as a blank. A blank the font draws is its own
 * width plus the spacing on either side of it. Even spacing (tracking) that accounts for the
 * advance is taken first where it is small, then widened word gaps (justified text, word
 * spacing, TeX glue) that take all of it, then any even spacing that fits.
 */
function spreadOf(
  rest: number,
  tightGaps: number,
  blankGaps: number,
  space: number | undefined,
  along: number,
  size: number,
): { tight: number; wide: number } | null {
  if (blankGaps === 0) {
    const tight = tightGaps > 0 ? rest / tightGaps : 0;
    return fits(tight, 0, 0, size) ? { tight, wide: 0 } : null;
  }
  const tracking =
    space !== undefined && Number.isFinite(space)
      ? (rest - blankGaps * space * along) / (tightGaps + 2 * blankGaps)
      : NaN;
  const even = { tight: tracking, wide: (rest - tightGaps * tracking) / blankGaps };
  const widened = { tight: 0, wide: rest / blankGaps };
  const tracked = Number.isFinite(tracking) && fits(even.tight, even.wide, blankGaps, size);
  if (tracked && Math.abs(tracking) <= TRACKING_NOISE_EM * size) return even;
  if (fits(widened.tight, widened.wide, blankGaps, size)) return widened;
  return tracked ? even : null;
}

/**
 * The gaps of a letter-spaced item whose drawn blanks are known (`words` of its blank gaps):
 * every gap holds the same character spacing, and a drawn blank its own width besides, with
 * spacing on either side of it.
 */
function letterSpreadOf(
  rest: number,
  tightGaps: number,
  blankGaps: number,
  words: number,
  space: number,
  size: number,
): { tight: number; wide: number; word: number } | null {
  const gaps = tightGaps + blankGaps + words;
  if (gaps === 0 || words > blankGaps) return null;
  const spacing = (rest - words * space) / gaps;
  if (!(spacing > -0.25 * size) || spacing > BLANK_GAP_MAX_EM * 1.1 * size) return null;
  return { tight: spacing, wide: spacing, word: 2 * spacing + space };
}

/**
 * The glyph span of an item's text after trimming, or null where its glyphs cannot be told:
 * an unknown font or character, right-to-left or vertical text, or an advance the widths do
 * not fit (the producer placed glyphs in a way that this reading cannot follow).
 */
export function glyphSpanOf(
  item: RawGlyphItem,
  table: WidthTable | null | undefined,
  view: PageView,
  rtl: boolean,
  wordBreaks?: ReadonlySet<number>,
): GlyphSpan | null {
  if (!table || rtl) return null;
  const [a, b, c, d, e, f] = item.transform;
  const along = Math.hypot(a, b);
  const size = Math.hypot(c, d);
  if (!(along > 0) || !(size > 0) || !(item.width > 0)) return null;
  const tokens = tokenize(item.str, table, along);
  if (!tokens || tokens.length === 0) return null;

  // The gaps between glyphs: after a blank (pdf.js's mark of a wide gap) or none.
  let glyphWidths = 0;
  let glyphs = 0;
  let blankGaps = 0;
  let tightGaps = 0;
  tokens.forEach((token, i) => {
    if (Number.isNaN(token.advance)) {
      if (i === 0 || !Number.isNaN(tokens[i - 1].advance)) blankGaps++;
      return;
    }
    glyphWidths += token.advance;
    glyphs++;
    if (i > 0 && !Number.isNaN(tokens[i - 1].advance)) tightGaps++;
  });
  const rest = item.width - glyphWidths;
  const space = table.get(" ");
  const spread =
    wordBreaks && space !== undefined
      ? letterSpreadOf(rest, tightGaps, blankGaps, wordBreaks.size, space * along, size)
      : spreadOf(rest, tightGaps, blankGaps, space, along, size);
  if (!spread || glyphs === 0) return null;
  const { tight, wide } = spread;
  const wordGap = (spread as { word?: number }).word ?? wide;

  const edges: number[] = new Array(item.str.length * 2);
  let at = 0;
  tokens.forEach((token, i) => {
    if (Number.isNaN(token.advance)) {
      // A blank covers its gap (only a run of blanks shares one).
      const first = i === 0 || !Number.isNaN(tokens[i - 1].advance);
      const gapEnd = first ? at + (wordBreaks?.has(token.from) ? wordGap : wide) : at;
      edges[2 * token.from] = at;
      edges[2 * token.from + 1] = gapEnd;
      at = gapEnd;
      return;
    }
    if (i > 0 && !Number.isNaN(tokens[i - 1].advance)) at += tight;
    for (let k = token.from; k < token.to; k++) {
      edges[2 * k] = at;
      edges[2 * k + 1] = at + token.advance;
    }
    at += token.advance;
  });

  // Trimming: the span covers the text as the run carries it.
  const lead = item.str.length - item.str.trimStart().length;
  const kept = item.str.trim().length;
  const m = view.transform;
  const [dx, dy] = linear(m, a / along, b / along);
  const [ascentX, ascentY] = linear(m, ASCENT * c, ASCENT * d);
  const [descentX, descentY] = linear(m, -DESCENT * c, -DESCENT * d);
  return {
    start: 0,
    edges: edges.slice(2 * lead, 2 * (lead + kept)),
    x: m[0] * e + m[2] * f + m[4],
    y: m[1] * e + m[3] * f + m[5],
    dx,
    dy,
    ascentX,
    ascentY,
    descentX,
    descentY,
    slack: SLACK_EM * size,
    pageWidth: view.width,
    pageHeight: view.height,
  };
}
