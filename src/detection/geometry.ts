import type { BoxRect, WordBox } from "../model/records";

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
