import type { BoxRect, WordBox } from "./types";

// Stand-in until the detection geometry lands on main; same names and results.
export const BOX_PADDING_PCT = 0.2;

export function padBox(x: number, y: number, w: number, h: number): BoxRect {
  const px = Math.max(0, x - BOX_PADDING_PCT);
  const py = Math.max(0, y - BOX_PADDING_PCT);
  return {
    x: px,
    y: py,
    w: Math.min(100 - px, w + 2 * BOX_PADDING_PCT),
    h: Math.min(100 - py, h + 2 * BOX_PADDING_PCT),
  };
}

export function makeWordLocator(words: readonly WordBox[]) {
  return {
    locate(start: number, length: number): BoxRect | null {
      const end = start + length;
      const hit = words.filter((word) => word.start < end && word.end > start);
      if (hit.length === 0) return null;
      const left = Math.min(...hit.map((word) => word.x));
      const top = Math.min(...hit.map((word) => word.y));
      const right = Math.max(...hit.map((word) => word.x + word.w));
      const bottom = Math.max(...hit.map((word) => word.y + word.h));
      return padBox(left, top, right - left, bottom - top);
    },
  };
}
