// Joins the text items of one line into runs. Producers differ in how they cut a line: some write
// one item per word (monospace text printed by Chromium, justified text), some split at a
// ligature or a font change. A value with a blank inside ("GB29 NWBK 6016 …") is only visible to
// the recognisers and to Find & Redact once its pieces are one text again; each piece keeps its
// own rectangle as a word box, so a match covers exactly the pieces it touches.
import type { LineGeometry } from "./textPlacement";
import type { DeferredGlyphSpan, GlyphSpan, TextItem, WordBox } from "../../model/records";
import { TEXT_BAND } from "../../model/textBand";

/** Largest gap along the line, in font sizes, that still joins two items (a monospace blank is 0.6). */
export const JOIN_GAP_EM = 0.8;
/**
 * Largest gap, in font sizes, that joins two items when it is the line's widened word spacing
 * (justified text, a library's word spacing): every word gap of the line is about as wide.
 */
export const WIDE_JOIN_GAP_EM = 1.5;
/**
 * Largest gap, in font sizes, that joins two pieces of a line drawn invisibly: OCR lays each
 * word of a scan down on its own, about 0.9 font sizes apart, however few words the line holds.
 */
export const HIDDEN_JOIN_GAP_EM = 1.3;
/**
 * Largest gap, in font sizes, that joins the evenly spaced groups of a value set apart ("GB29
 * NWBK 6016 …" kerned two font sizes apart): every gap of the line the same to a tenth.
 */
export const EVEN_JOIN_GAP_EM = 3;
/** The gaps of evenly spaced groups differ by at most this ratio. */
const EQUAL_GAPS_RATIO = 1.1;
/** Gaps at least this wide (font sizes) are the word gaps of a line. */
const WORD_GAP_EM = 0.25;
/** The word gaps of a widened line differ by at most this ratio. */
const EVEN_GAPS_RATIO = 1.35;
/** A widened line has at least this many word gaps; a row of two or three cells is a table's. */
const MIN_WIDE_GAPS = 3;
/** A piece starting this close (points) to where a piece on the line above or below starts is a column. */
const COLUMN_ALIGN_PT = 0.75;
/** Overlap along the line, in font sizes, that still counts as one line (kerning, bold overprint). */
const JOIN_OVERLAP_EM = 0.3;
/** A gap wider than this (in font sizes) stands for a blank in the joined text. */
export const BLANK_GAP_EM = 0.12;
/** Largest baseline offset across the line, in font sizes, for two items on one line. */
const BASELINE_TOLERANCE_EM = 0.2;
/** Direction vectors closer than this (cosine of about 2°) are one direction. */
const SAME_DIRECTION = 0.9994;
/** Font sizes this far apart (ratio) are not one line of text. */
const SIZE_RATIO = 1.5;

/** One delivered text item with its baseline on the displayed page. */
export interface LinePiece {
  item: TextItem;
  line: LineGeometry;
  /** Right-to-left script: the next piece in reading order lies before this one on the line. */
  rtl?: boolean;
  /** The producer left a blank (an item of white space only) just before this piece. */
  blankBefore?: boolean;
}

const trimmedText = (item: TextItem) => (item.str ?? "").trim();
const NON_BLANK = /\S/;

/** Distance along the line from the end of `prev` to the start of `next`, in reading order. */
function gapBetween(prev: LinePiece, next: LinePiece): number {
  const { dx, dy } = prev.line;
  const prevStart = prev.line.x * dx + prev.line.y * dy;
  const nextStart = next.line.x * dx + next.line.y * dy;
  if (prev.rtl) return prevStart - (nextStart + next.line.advance);
  return nextStart - (prevStart + prev.line.advance);
}

/** Whether `next` lies on `prev`'s line in reading order, and the gap between them in font sizes. */
function gapOnLine(prev: LinePiece, next: LinePiece): number {
  const a = prev.line;
  const b = next.line;
  if (!!prev.rtl !== !!next.rtl) return NaN;
  if (a.dx * b.dx + a.dy * b.dy < SAME_DIRECTION) return NaN;
  const size = Math.min(a.size, b.size);
  if (!(size > 0) || Math.max(a.size, b.size) > size * SIZE_RATIO) return NaN;
  const across = (b.x - a.x) * a.dy - (b.y - a.y) * a.dx;
  if (Math.abs(across) > BASELINE_TOLERANCE_EM * size) return NaN;
  return gapBetween(prev, next) / size;
}

function continuesLine(prev: LinePiece, next: LinePiece): boolean {
  const gap = gapOnLine(prev, next);
  const limit = prev.item.hidden && next.item.hidden ? HIDDEN_JOIN_GAP_EM : JOIN_GAP_EM;
  return gap >= -JOIN_OVERLAP_EM && gap <= limit;
}

/** The piece's words, shifted to where its text starts in the run; its whole box when it has none. */
function wordsOf(item: TextItem, offset: number): WordBox[] {
  const raw = item.str ?? "";
  const text = raw.trim();
  if (item.words && item.words.length > 0 && text === raw) {
    return item.words.map((word) => ({
      ...word,
      start: word.start + offset,
      end: word.end + offset,
    }));
  }
  return [
    {
      start: offset,
      end: offset + text.length,
      x: item.leftPct,
      y: item.topPct,
      w: item.widthPct,
      h: item.heightPct,
    },
  ];
}

/** The piece's glyph spans, shifted to where its text starts in the run. */
function glyphsOf(item: TextItem, offset: number): (GlyphSpan | DeferredGlyphSpan)[] {
  const raw = item.str ?? "";
  if (!item.glyphs || raw.trim() !== raw) return [];
  return item.glyphs.map((span) =>
    "place" in span ? span.movedTo(span.start + offset) : { ...span, start: span.start + offset },
  );
}

function joinRun(pieces: readonly LinePiece[]): TextItem {
  let str = "";
  const words: WordBox[] = [];
  const glyphs: (GlyphSpan | DeferredGlyphSpan)[] = [];
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  pieces.forEach((piece, i) => {
    if (i > 0) {
      const prev = pieces[i - 1];
      const blank =
        piece.blankBefore ||
        /\s$/.test(prev.item.str ?? "") ||
        /^\s/.test(piece.item.str ?? "") ||
        gapBetween(prev, piece) > BLANK_GAP_EM * Math.min(prev.line.size, piece.line.size);
      if (blank) str += " ";
    }
    words.push(...wordsOf(piece.item, str.length));
    glyphs.push(...glyphsOf(piece.item, str.length));
    str += trimmedText(piece.item);
    const { leftPct, topPct, widthPct, heightPct } = piece.item;
    left = Math.min(left, leftPct);
    top = Math.min(top, topPct);
    right = Math.max(right, leftPct + widthPct);
    bottom = Math.max(bottom, topPct + heightPct);
  });
  return {
    str,
    leftPct: left,
    topPct: top,
    widthPct: right - left,
    heightPct: bottom - top,
    words,
    itemCount: pieces.length,
    ...(glyphs.length > 0 && { glyphs }),
    ...(pieces.every((piece) => piece.item.hidden) && { hidden: true }),
  };
}

/**
 * For each piece, whether it joins the one before it across a gap wider than `JOIN_GAP_EM`: on a
 * line of at least `MIN_WIDE_GAPS` word gaps, all about as wide and none over
 * `WIDE_JOIN_GAP_EM`, where it does not start where a piece of the line above or below starts.
 */
function widenedJoins(pieces: readonly LinePiece[]): boolean[] {
  const joins = new Array<boolean>(pieces.length).fill(false);
  const gaps = pieces.map((piece, i) =>
    i > 0 && NON_BLANK.test(piece.item.str ?? "") ? gapOnLine(pieces[i - 1], piece) : NaN,
  );
  // Justified lines and widened word spacing; then groups set evenly further apart.
  joinEvenGaps(pieces, gaps, joins, WIDE_JOIN_GAP_EM, EVEN_GAPS_RATIO);
  joinEvenGaps(pieces, gaps, joins, EVEN_JOIN_GAP_EM, EQUAL_GAPS_RATIO);
  return joins;
}

/**
 * Marks in `joins` the gaps wider than `JOIN_GAP_EM` of every line (consecutive pieces on one
 * baseline, each gap up to `limit`) whose `MIN_WIDE_GAPS` or more word gaps are all within
 * `ratio` of each other, where the piece after the gap does not start where a piece of the line
 * above or below starts.
 */
function joinEvenGaps(
  pieces: readonly LinePiece[],
  gaps: readonly number[],
  joins: boolean[],
  limit: number,
  ratio: number,
): void {
  const lines: [number, number][] = [];
  let first = 0;
  for (let i = 1; i <= pieces.length; i++) {
    const gap = gaps[i];
    if (i < pieces.length && gap >= -JOIN_OVERLAP_EM && gap <= limit) continue;
    lines.push([first, i]);
    first = i;
  }
  const starts = (line: [number, number] | undefined) =>
    line ? pieces.slice(line[0], line[1]).map((piece) => piece.line) : [];
  lines.forEach((line, n) => {
    const [from, to] = line;
    if (to - from <= MIN_WIDE_GAPS) return;
    const wordGaps = gaps.slice(from + 1, to).filter((gap) => gap >= WORD_GAP_EM);
    if (wordGaps.length < MIN_WIDE_GAPS) return;
    if (!wordGaps.some((gap) => gap > JOIN_GAP_EM)) return;
    if (Math.max(...wordGaps) > ratio * Math.min(...wordGaps)) return;
    const around = [...starts(lines[n - 1]), ...starts(lines[n + 1])];
    for (let i = from + 1; i < to; i++) {
      if (!(gaps[i] > JOIN_GAP_EM)) continue;
      const { x, y, dx, dy } = pieces[i].line;
      const start = x * dx + y * dy;
      joins[i] ||= !around.some(
        (other) => Math.abs(other.x * dx + other.y * dy - start) < COLUMN_ALIGN_PT,
      );
    }
  });
}

/**
 * The page's runs in delivery order: consecutive pieces on one line, in one direction and close
 * enough to be words of one phrase (or the evenly widened words of a justified line), become one
 * run; a piece that joins nothing comes back as the very item it was, and items without text
 * pass through and end the run before them.
 */
export function joinLineRuns(pieces: readonly LinePiece[]): TextItem[] {
  const widened = widenedJoins(pieces);
  const runs: TextItem[] = [];
  // The current run is pieces[first, end); -1 while there is none.
  let first = -1;
  const flush = (end: number) => {
    if (first < 0) return;
    runs.push(end - first === 1 ? pieces[first].item : joinRun(pieces.slice(first, end)));
    first = -1;
  };
  for (let i = 0; i < pieces.length; i++) {
    const piece = pieces[i];
    if (!NON_BLANK.test(piece.item.str ?? "")) {
      flush(i);
      runs.push(piece.item);
      continue;
    }
    if (first >= 0 && !widened[i] && !continuesLine(pieces[i - 1], piece)) flush(i);
    if (first < 0) first = i;
  }
  flush(pieces.length);
  return runs;
}

/**
 * The baseline of an item known only by its rectangle (upright, left to right): its bottom edge
 * less the share below the baseline, on a page of the given size in points.
 */
export function lineOfRect(item: TextItem, pageWidth: number, pageHeight: number): LineGeometry {
  const height = (item.heightPct / 100) * pageHeight;
  const size = height / TEXT_BAND.lineHeight || 1;
  return {
    x: (item.leftPct / 100) * pageWidth,
    y: ((item.topPct + item.heightPct) / 100) * pageHeight - TEXT_BAND.descent * size,
    dx: 1,
    dy: 0,
    advance: (item.widthPct / 100) * pageWidth,
    size,
  };
}
