// Where each character of a text item lies along its baseline. pdf.js reports an item's text, its
// transform and its whole advance; the list of what a page draws gives the widths of the glyphs
// its fonts drew (drawnWidths.ts). Between glyphs the item's advance also holds what the text
// state and the producer added: character and word spacing, kerning in TJ arrays, and the gaps
// that pdf.js wrote as blanks (a gap of 0.1 to 0.6 font sizes; a smaller one is no character at
// all). What the widths leave of the advance is spread over those gaps; how exactly that fits is
// the span's slack, which a box over some of the characters is widened by. Where the page's
// drawing was listed, the places its glyphs were drawn at (drawnGlyphs.ts) stand in for the
// spread wherever the two differ: spacing that changes inside an item cannot be spread evenly.
import { upVector, type Matrix, type PageView } from "../../text/textPlacement";
import type { DeferredGlyphSpan, GlyphSpan } from "../../../model/records";
import { TEXT_BAND } from "../../../model/textBand";

export interface RawGlyphItem {
  str: string;
  transform: Matrix;
  width: number;
}

/** Gaps that pdf.js writes as a blank lie between these, in font sizes; smaller ones as nothing. */
const BLANK_GAP_MIN_EM = 0.1;
const BLANK_GAP_MAX_EM = 0.6;
/** Least slack along the line, in font sizes: kerning the spread cannot place, ink past advance. */
const SLACK_EM = 0.1;
/** Tracking below this (font sizes per gap) is read as rounding, not as character spacing. */
const TRACKING_NOISE_EM = 0.03;
/**
 * Glyph advance (in font sizes) of every text a font's glyphs stand for, as far as known; NaN
 * where the font drew one text at two widths. The table grows as more pages are listed:
 * `version` counts its changes.
 */
export type WidthTable = Map<string, number> & { longest?: number; version?: number };

/**
 * The table as it stands now, unchanged by later pages: a page's spans are placed (when a value
 * falls inside one) long after the page was read, from the widths they were read with.
 */
const settledTables = new WeakMap<WidthTable, { version: number; table: WidthTable }>();

function settled(table: WidthTable): WidthTable {
  const version = table.version ?? 0;
  const known = settledTables.get(table);
  if (known && known.version === version) return known.table;
  const copy: WidthTable = new Map(table);
  copy.longest = table.longest;
  settledTables.set(table, { version, table: copy });
  return copy;
}

const linear = (m: Matrix, x: number, y: number): [number, number] => [
  m[0] * x + m[2] * y,
  m[1] * x + m[3] * y,
];

/**
 * The widths of the one-character glyph texts below U+0100 by character code (NaN where the font
 * has none), and which of those characters begin a longer glyph text: the lookup that every
 * character of a page goes through, without a map look-up for the common case.
 */
interface LatinWidths {
  widths: Float64Array;
  clusterStart: Uint8Array;
}

const latinTables = new WeakMap<WidthTable, LatinWidths>();

function latinWidthsOf(table: WidthTable): LatinWidths {
  let latin = latinTables.get(table);
  if (latin) return latin;
  latin = { widths: new Float64Array(256).fill(NaN), clusterStart: new Uint8Array(256) };
  for (const [text, width] of table) {
    const code = text.charCodeAt(0);
    if (code >= 256) continue;
    if (text.length === 1) latin.widths[code] = width;
    else latin.clusterStart[code] = 1;
  }
  latinTables.set(table, latin);
  return latin;
}

/**
 * The glyph that starts at `str[i]` (a blank is none: pdf.js writes it for a gap): how many
 * characters it stands for, 0 where the font cannot tell, with its width from the table left in
 * `glyph.width`. One record reused, as this runs for every character of a page.
 */
const glyph = { width: NaN };

function glyphAt(str: string, i: number, table: WidthTable, latin: LatinWidths): number {
  const code = str.charCodeAt(i);
  if (code < 256 && !latin.clusterStart[code]) {
    const width = latin.widths[code];
    if (!Number.isFinite(width)) return 0;
    glyph.width = width;
    return 1;
  }
  // The longest text a glyph stands for first, as pdf.js reads ligatures.
  for (let length = Math.min(table.longest ?? 1, str.length - i); length > 0; length--) {
    const known = table.get(length === 1 ? str[i] : str.slice(i, i + length));
    if (known !== undefined) {
      glyph.width = known;
      return Number.isFinite(known) ? length : 0;
    }
  }
  return 0;
}

/** Whether the table knows every glyph of `text`, so that an item of it can be placed. */
export function knowsText(widths: WidthTable, text: string): boolean {
  const table = settled(widths);
  const latin = latinWidthsOf(table);
  for (let i = 0; i < text.length;) {
    if (text[i] === " ") {
      i++;
      continue;
    }
    const length = glyphAt(text, i, table, latin);
    if (length === 0) return false;
    i += length;
  }
  return true;
}

/** What came before a character along the item: nothing yet, a blank, a glyph. */
const START = 0;
const BLANK = 1;
const GLYPH = 2;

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

interface Spread {
  /** Added on each gap between two glyphs (page units). */
  tight: number;
  /** Taken by each gap that pdf.js wrote as a blank. */
  wide: number;
  /** Taken by a blank that is a drawn word break of letter-spaced text. */
  word: number;
}

/**
 * How the item's advance falls on its gaps, read in one pass over its characters without
 * keeping any; null where a character has no known width or the widths do not fit the advance.
 */
function spreadOfText(
  str: string,
  table: WidthTable,
  advance: number,
  along: number,
  size: number,
  wordBreaks: ReadonlySet<number> | undefined,
): Spread | null {
  // The gaps between glyphs: after a blank (pdf.js's mark of a wide gap) or none.
  let glyphWidths = 0;
  let glyphs = 0;
  let blankGaps = 0;
  let tightGaps = 0;
  let before = START;
  const latin = latinWidthsOf(table);
  for (let i = 0; i < str.length;) {
    if (str[i] === " ") {
      if (before !== BLANK) blankGaps++;
      before = BLANK;
      i++;
      continue;
    }
    const length = glyphAt(str, i, table, latin);
    if (!length) return null;
    glyphWidths += glyph.width * along;
    glyphs++;
    if (before === GLYPH) tightGaps++;
    before = GLYPH;
    i += length;
  }
  const rest = advance - glyphWidths;
  const space = table.get(" ");
  const spread =
    wordBreaks && space !== undefined
      ? letterSpreadOf(rest, tightGaps, blankGaps, wordBreaks.size, space * along, size)
      : spreadOf(rest, tightGaps, blankGaps, space, along, size);
  if (!spread || glyphs === 0) return null;
  return {
    tight: spread.tight,
    wide: spread.wide,
    word: (spread as { word?: number }).word ?? spread.wide,
  };
}

/** Where every character of `str` lies along its baseline: two edges each, from its origin. */
function edgesOf(
  str: string,
  table: WidthTable,
  along: number,
  spread: Spread,
  wordBreaks: ReadonlySet<number> | undefined,
): number[] {
  const edges: number[] = new Array(str.length * 2);
  let at = 0;
  let before = START;
  const latin = latinWidthsOf(table);
  for (let i = 0; i < str.length;) {
    if (str[i] === " ") {
      // A blank covers its gap (only a run of blanks shares one).
      const gapEnd = before !== BLANK ? at + (wordBreaks?.has(i) ? spread.word : spread.wide) : at;
      edges[2 * i] = at;
      edges[2 * i + 1] = gapEnd;
      at = gapEnd;
      before = BLANK;
      i++;
      continue;
    }
    const length = glyphAt(str, i, table, latin);
    if (before === GLYPH) at += spread.tight;
    const advance = glyph.width * along;
    for (let k = i; k < i + length; k++) {
      edges[2 * k] = at;
      edges[2 * k + 1] = at + advance;
    }
    at += advance;
    before = GLYPH;
    i += length;
  }
  return edges;
}

const EMPTY_TABLE: WidthTable = new Map();

/**
 * Whether the spread puts every edge within the span's slack of where it is drawn: a box from
 * it then covers the glyphs all the same. Only a page whose drawing is listed knows the drawn
 * places, so they stand in for the spread only where it is wrong by more than that; a page reads
 * the same whether or not it was listed, as long as its spacing is even.
 */
function sameEdges(spread: readonly number[], drawn: readonly number[], slack: number): boolean {
  for (let i = 0; i < drawn.length; i++) {
    if (!(Math.abs(spread[i] - drawn[i]) <= slack)) return false;
  }
  return true;
}

/** Numbers kept for each item of a sheet: its style's index, its origin (two) and its advance. */
const ROW = 4;

/** What the items of a page mostly share: the font's widths and the transform's size and turn. */
interface SheetStyle {
  table: WidthTable;
  a: number;
  b: number;
  c: number;
  d: number;
}

/**
 * The glyph spans of one page's text items, kept as a few numbers per item and placed only when
 * a value or a search hit falls inside one: a page's characters, two edges each, would cost
 * several times its text, and most of them are never asked for.
 */
export class PageGlyphSheet {
  private numbers: number[] | Float64Array = [];
  private readonly texts: string[] = [];
  private readonly styles: SheetStyle[] = [];
  private readonly breaks = new Map<number, ReadonlySet<number>>();
  private readonly drawn = new Map<number, Float32Array>();
  private readonly invisible = new Set<number>();
  private readonly view: PageView;

  constructor(view: PageView) {
    this.view = view;
  }

  /**
   * The span of an item's text after trimming, or null where its glyphs cannot be told: an
   * unknown font or character, right-to-left or vertical text, or an advance the widths do not
   * fit (the producer placed glyphs in a way that this reading cannot follow). An `invisible`
   * item's span says so.
   */
  add(
    item: RawGlyphItem,
    widths: WidthTable | null | undefined,
    rtl: boolean,
    wordBreaks?: ReadonlySet<number>,
    drawnEdges?: number[] | null,
    invisible = false,
  ): DeferredGlyphSpan | null {
    if (rtl) return null;
    const table = settled(widths ?? EMPTY_TABLE);
    const [a, b, c, d, e, f] = item.transform;
    const along = Math.hypot(a, b);
    const size = Math.hypot(c, d);
    if (!(along > 0) || !(size > 0) || !(item.width > 0)) return null;
    if (item.str.length === 0) return null;
    const drawn = drawnEdges?.length === 2 * item.str.length ? drawnEdges : null;
    const spread = widths
      ? spreadOfText(item.str, table, item.width, along, size, wordBreaks)
      : null;
    if (!spread && !drawn) return null;
    const row = this.texts.length;
    (this.numbers as number[]).push(this.styleOf(table, a, b, c, d), e, f, item.width);
    this.texts.push(item.str);
    if (wordBreaks) this.breaks.set(row, wordBreaks);
    if (invisible) this.invisible.add(row);
    // The glyphs' drawn places are kept only where the spread of the advance misreads them:
    // spacing that changes inside the item, kerning on some gaps only.
    if (
      drawn &&
      !(
        spread &&
        sameEdges(edgesOf(item.str, table, along, spread, wordBreaks), drawn, SLACK_EM * size)
      )
    ) {
      this.drawn.set(row, Float32Array.from(drawn));
    }
    return new SheetSpan(this, row, 0, item.str.trim().length);
  }

  private styleOf(table: WidthTable, a: number, b: number, c: number, d: number): number {
    // Items in a row mostly share one; a page holds a few.
    for (let i = this.styles.length - 1; i >= 0; i--) {
      const style = this.styles[i];
      if (
        style.table === table &&
        style.a === a &&
        style.b === b &&
        style.c === c &&
        style.d === d
      ) {
        return i;
      }
    }
    return this.styles.push({ table, a, b, c, d }) - 1;
  }

  /** Done adding: the numbers go into one compact array. */
  seal(): void {
    if (Array.isArray(this.numbers)) this.numbers = Float64Array.from(this.numbers);
  }

  /** The span of row `row`, starting at character `start` of its run. */
  place(row: number, start: number): GlyphSpan {
    const at = row * ROW;
    const { table, a, b, c, d } = this.styles[this.numbers[at]];
    const [e, f, width] = [this.numbers[at + 1], this.numbers[at + 2], this.numbers[at + 3]];
    const str = this.texts[row];
    const wordBreaks = this.breaks.get(row);
    const along = Math.hypot(a, b);
    const size = Math.hypot(c, d);
    const drawn = this.drawn.get(row);
    const edges = drawn
      ? Array.from(drawn)
      : edgesOf(
          str,
          table,
          along,
          spreadOfText(str, table, width, along, size, wordBreaks)!,
          wordBreaks,
        );
    // Trimming: the span covers the text as the run carries it.
    const lead = str.length - str.trimStart().length;
    const kept = str.trim().length;
    const m = this.view.transform;
    const [dx, dy] = linear(m, a / along, b / along);
    const [upX, upY] = upVector([a, b, c, d, e, f], a / along, b / along, size);
    const [ascentX, ascentY] = linear(m, TEXT_BAND.ascent * upX, TEXT_BAND.ascent * upY);
    const [descentX, descentY] = linear(m, -TEXT_BAND.descent * upX, -TEXT_BAND.descent * upY);
    return {
      start,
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
      pageWidth: this.view.width,
      pageHeight: this.view.height,
      ...(this.invisible.has(row) && { invisible: true }),
    };
  }
}

/** One item's span on its page's sheet; a joined run moves it to where the item's text starts. */
class SheetSpan implements DeferredGlyphSpan {
  private readonly sheet: PageGlyphSheet;
  private readonly row: number;
  readonly start: number;
  readonly count: number;

  constructor(sheet: PageGlyphSheet, row: number, start: number, count: number) {
    this.sheet = sheet;
    this.row = row;
    this.start = start;
    this.count = count;
  }

  place(): GlyphSpan {
    return this.sheet.place(this.row, this.start);
  }

  movedTo(start: number): DeferredGlyphSpan {
    return new SheetSpan(this.sheet, this.row, start, this.count);
  }

  /** Written out placed, as a span that was placed at once would be. */
  toJSON(): GlyphSpan {
    return this.place();
  }
}
