// Joins the text items of one line into runs. Producers differ in how they cut a line: some write
// one item per word (monospace text printed by Chromium, justified text), some split at a
// ligature or a font change. A value with a blank inside ("GB29 NWBK 6016 …") is only visible to
// the recognisers and to Find & Redact once its pieces are one text again; each piece keeps its
// own rectangle as a word box, so a match covers exactly the pieces it touches.
import type { LineGeometry } from "./textPlacement";
import type { GlyphSpan, TextItem, WordBox } from "../model/records";

/** Largest gap along the line, in font sizes, that still joins two items (a monospace blank is 0.6). */
export const JOIN_GAP_EM = 0.8;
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

function continuesLine(prev: LinePiece, next: LinePiece): boolean {
  const a = prev.line;
  const b = next.line;
  if (!!prev.rtl !== !!next.rtl) return false;
  if (a.dx * b.dx + a.dy * b.dy < SAME_DIRECTION) return false;
  const size = Math.min(a.size, b.size);
  if (!(size > 0) || Math.max(a.size, b.size) > size * SIZE_RATIO) return false;
  // Offset of the next baseline across the line: the cross product with the direction.
  const across = (b.x - a.x) * a.dy - (b.y - a.y) * a.dx;
  if (Math.abs(across) > BASELINE_TOLERANCE_EM * size) return false;
  const gap = gapBetween(prev, next);
  return gap >= -JOIN_OVERLAP_EM * size && gap <= JOIN_GAP_EM * size;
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
function glyphsOf(item: TextItem, offset: number): GlyphSpan[] {
  const raw = item.str ?? "";
  if (!item.glyphs || raw.trim() !== raw) return [];
  return item.glyphs.map((span) => ({ ...span, start: span.start + offset }));
}

function joinRun(pieces: readonly LinePiece[]): TextItem {
  let str = "";
  const words: WordBox[] = [];
  const glyphs: GlyphSpan[] = [];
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
  };
}

/**
 * The page's runs in delivery order: consecutive pieces on one line, in one direction and close
 * enough to be words of one phrase, become one run; a piece that joins nothing comes back as the
 * very item it was, and items without text pass through and end the run before them.
 */
export function joinLineRuns(pieces: readonly LinePiece[]): TextItem[] {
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
    if (first >= 0 && !continuesLine(pieces[i - 1], piece)) flush(i);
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
  const size = height / 1.17 || 1;
  return {
    x: (item.leftPct / 100) * pageWidth,
    y: ((item.topPct + item.heightPct) / 100) * pageHeight - 0.25 * size,
    dx: 1,
    dy: 0,
    advance: (item.widthPct / 100) * pageWidth,
    size,
  };
}
