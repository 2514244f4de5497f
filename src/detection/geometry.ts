import { turnedBoxOver, type PageShape } from "./turnedBoxes";
import type { BoxRect, DeferredGlyphSpan, GlyphSpan, TextItem, WordBox } from "../model/records";

/** Padding in percentage points added on each side of a text rectangle. */
export const BOX_PADDING_PCT = 0.2;

/**
 * The rectangle grown by the padding on every side and kept on the page. The width and height
 * grow by the full double padding before the clamp, so a rectangle pushed against the left or
 * top edge still ends a full padding past its right or bottom edge.
 */
export function padBox(x: number, y: number, w: number, h: number): BoxRect {
  const left = Math.max(0, x - BOX_PADDING_PCT);
  const top = Math.max(0, y - BOX_PADDING_PCT);
  return {
    x: left,
    y: top,
    w: Math.min(100 - left, w + 2 * BOX_PADDING_PCT),
    h: Math.min(100 - top, h + 2 * BOX_PADDING_PCT),
  };
}

/** Padded rectangle of the words that a character range of a text item touches. */
export type WordLocator = (start: number, length: number) => BoxRect | null;

/**
 * Turns the word boxes of one text item into a locator. A range that covers part of a word takes
 * the whole word; a range that falls between words (or past them) yields null.
 */
export function makeWordLocator(words: readonly WordBox[]): WordLocator {
  return (start, length) => {
    const end = start + length;
    let left = Infinity;
    let top = Infinity;
    let right = -Infinity;
    let bottom = -Infinity;
    for (const word of words) {
      if (word.start >= end || word.end <= start) continue;
      left = Math.min(left, word.x);
      top = Math.min(top, word.y);
      right = Math.max(right, word.x + word.w);
      bottom = Math.max(bottom, word.y + word.h);
    }
    if (left === Infinity) return null;
    return padBox(left, top, right - left, bottom - top);
  };
}

/** A span with its edges, placing a deferred one. */
export const placedSpan = (span: GlyphSpan | DeferredGlyphSpan): GlyphSpan =>
  "place" in span ? span.place() : span;

/** Number of characters a span covers. */
const spanLength = (span: GlyphSpan | DeferredGlyphSpan): number =>
  "place" in span ? span.count : span.edges.length / 2;

/**
 * The corners, in points, of the band that the characters `from` to `to` (end exclusive) of a
 * span cover: from the first one's edge to the last one's, widened by the slack, and across the
 * line from the descent to the ascent.
 */
function glyphCorners(span: GlyphSpan, from: number, to: number): [number, number][] {
  let low = Infinity;
  let high = -Infinity;
  for (let i = from - span.start; i < to - span.start; i++) {
    low = Math.min(low, span.edges[2 * i]);
    high = Math.max(high, span.edges[2 * i + 1]);
  }
  const corners: [number, number][] = [];
  for (const at of [low - span.slack, high + span.slack]) {
    const x = span.x + span.dx * at;
    const y = span.y + span.dy * at;
    corners.push([x + span.ascentX, y + span.ascentY], [x + span.descentX, y + span.descentY]);
  }
  return corners;
}

/** Where a range's glyphs lie on a line turned off square: their band corners, and the line. */
interface TurnedLine {
  corners: [number, number][];
  dx: number;
  dy: number;
  page: PageShape;
}

/** Directions this close (sine of the angle between them) are one line's. */
const SAME_DIRECTION = 1e-6;

/**
 * A locator that boxes a range over its own glyphs where the run's glyph spans place them, and
 * over the words (the pieces of a joined run) elsewhere. Null when the range touches neither:
 * the caller then boxes the whole run, never less. A range whose glyphs are all drawn along one
 * line turned off square to the page is boxed turned with that line.
 */
function makeGlyphLocator(
  spans: readonly (GlyphSpan | DeferredGlyphSpan)[],
  words: readonly WordBox[] | undefined,
): WordLocator {
  return (start, length) => {
    const end = start + length;
    let left = Infinity;
    let top = Infinity;
    let right = -Infinity;
    let bottom = -Infinity;
    const add = (box: { left: number; top: number; right: number; bottom: number }) => {
      left = Math.min(left, box.left);
      top = Math.min(top, box.top);
      right = Math.max(right, box.right);
      bottom = Math.max(bottom, box.bottom);
    };
    // The line stays turnable while every piece of the range is glyphs along one direction.
    let line: TurnedLine | null = null;
    let turnable = true;
    // Walk the range in order: inside a span take its glyphs, between spans the words.
    let at = start;
    while (at < end) {
      const span = spans.find((s) => s.start <= at && at < s.start + spanLength(s));
      if (span) {
        const to = Math.min(end, span.start + spanLength(span));
        const placed = placedSpan(span);
        const corners = glyphCorners(placed, at, to);
        const xs = corners.map(([x]) => (x / placed.pageWidth) * 100);
        const ys = corners.map(([, y]) => (y / placed.pageHeight) * 100);
        add({
          left: Math.min(...xs),
          top: Math.min(...ys),
          right: Math.max(...xs),
          bottom: Math.max(...ys),
        });
        // Invisible glyphs stand only roughly over the scan's ink, and only an upright box is
        // measured against the ink (the ink reach) and grown over what it misses.
        if (placed.invisible) turnable = false;
        if (!line) {
          const page = { width: placed.pageWidth, height: placed.pageHeight };
          line = { corners, dx: placed.dx, dy: placed.dy, page };
        } else if (Math.abs(line.dx * placed.dy - line.dy * placed.dx) > SAME_DIRECTION) {
          turnable = false;
        } else line.corners.push(...corners);
        at = to;
        continue;
      }
      const next = spans.reduce(
        (nearest, s) => (s.start > at && s.start < nearest ? s.start : nearest),
        end,
      );
      // Only the blank a joined run puts between two pieces lies in no word: it has no ink.
      for (const word of words ?? []) {
        if (word.start >= next || word.end <= at) continue;
        add({ left: word.x, top: word.y, right: word.x + word.w, bottom: word.y + word.h });
        // Word boxes are upright: the range is boxed upright over them.
        turnable = false;
      }
      at = next;
    }
    if (left === Infinity) return null;
    const turned =
      turnable && line
        ? turnedBoxOver(line.corners, line.dx, line.dy, line.page, BOX_PADDING_PCT)
        : null;
    return turned ?? padBox(left, top, right - left, bottom - top);
  };
}

/**
 * The item's locator: over its glyphs where it carries glyph spans, else over its words. Offsets
 * index the text as delivered; once trimming shifts it they no longer line up, so such an item
 * has none and is boxed whole.
 */
export function locatorOf(item: TextItem, untrimmed: boolean): WordLocator | undefined {
  if (!untrimmed) return undefined;
  if (item.glyphs && item.glyphs.length > 0) return makeGlyphLocator(item.glyphs, item.words);
  return item.words && item.words.length > 0 ? makeWordLocator(item.words) : undefined;
}
