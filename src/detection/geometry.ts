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

/** Upright bounds, in points, of the characters `from` to `to` (end exclusive) of a span. */
function glyphBounds(span: GlyphSpan, from: number, to: number) {
  let low = Infinity;
  let high = -Infinity;
  for (let i = from - span.start; i < to - span.start; i++) {
    low = Math.min(low, span.edges[2 * i]);
    high = Math.max(high, span.edges[2 * i + 1]);
  }
  low -= span.slack;
  high += span.slack;
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const at of [low, high]) {
    const x = span.x + span.dx * at;
    const y = span.y + span.dy * at;
    for (const [bandX, bandY] of [
      [span.ascentX, span.ascentY],
      [span.descentX, span.descentY],
    ]) {
      left = Math.min(left, x + bandX);
      right = Math.max(right, x + bandX);
      top = Math.min(top, y + bandY);
      bottom = Math.max(bottom, y + bandY);
    }
  }
  return {
    left: (left / span.pageWidth) * 100,
    top: (top / span.pageHeight) * 100,
    right: (right / span.pageWidth) * 100,
    bottom: (bottom / span.pageHeight) * 100,
  };
}

/**
 * A locator that boxes a range over its own glyphs where the run's glyph spans place them, and
 * over the words (the pieces of a joined run) elsewhere. Null when the range touches neither:
 * the caller then boxes the whole run, never less.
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
    // Walk the range in order: inside a span take its glyphs, between spans the words.
    let at = start;
    while (at < end) {
      const span = spans.find((s) => s.start <= at && at < s.start + spanLength(s));
      if (span) {
        const to = Math.min(end, span.start + spanLength(span));
        add(glyphBounds(placedSpan(span), at, to));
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
      }
      at = next;
    }
    if (left === Infinity) return null;
    return padBox(left, top, right - left, bottom - top);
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
