import { describe, expect, it } from "vitest";
import { closeUpLetterSpacing } from "./letterSpaced";
import { detectOnPage } from "./scan";
import type { GlyphSpan, TextItem } from "../model/records";

const item = (str: string, extra: Partial<TextItem> = {}): TextItem => ({
  str,
  leftPct: 10,
  topPct: 10,
  widthPct: 50,
  heightPct: 2,
  ...extra,
});

/** A span whose characters are 5 points wide and whose blanks are `gap` points, or `wide` ones. */
function spanOf(str: string, wideAt: number[] = []): GlyphSpan {
  const edges: number[] = [];
  let at = 0;
  for (let i = 0; i < str.length; i++) {
    const width = str[i] !== " " ? 5 : wideAt.includes(i) ? 6 : 1.5;
    edges.push(at, at + width);
    at += width;
  }
  return {
    start: 0,
    edges,
    x: 60,
    y: 100,
    dx: 1,
    dy: 0,
    ascentX: 0,
    ascentY: -10,
    descentX: 0,
    descentY: 3,
    slack: 1,
    pageWidth: 600,
    pageHeight: 800,
  };
}

describe("closing up letter-spaced text", () => {
  it.each([
    ["S S N 2 1 9 - 0 9 - 9 9 9 9", "SSN219-09-9999"],
    ["M o b i l e : 0 7 7 0 0", "Mobile:07700"],
    // Mixed: an unspaced word keeps its blanks on both sides.
    ["Tel 0 7 7 0 0 9 0 0 1 2 3 now", "Tel 07700900123 now"],
    // Three one-character words in a row are ordinary text (a b c), not letter-spacing.
    ["Plan a b c today", null],
    ["The invoice of 3 May is due", null],
    // Right-to-left text is left as it is.
    ["ש ל ו ם ע ו ל ם", null],
  ])("%j reads %j", (text, closed) => {
    expect(closeUpLetterSpacing(item(text), text)?.text ?? null).toBe(closed);
  });

  it("keeps a blank where the gap is clearly wider than the letter gaps", () => {
    const text = "S S N 2 1 9 - 0 9 - 9 9 9 9 o n";
    const closed = closeUpLetterSpacing(item(text, { glyphs: [spanOf(text, [5, 27])] }), text);
    expect(closed?.text).toBe("SSN 219-09-9999 on");
    // Every character of the closed text comes from the same character of the run.
    closed!.from.forEach((offset, i) => expect(text[offset]).toBe(closed!.text[i]));
  });

  it("keeps the blank between two delivered pieces of a joined run", () => {
    const text = "S S N 2 1 9";
    const words = [
      { start: 0, end: 5, x: 10, y: 10, w: 5, h: 2 },
      { start: 6, end: 11, x: 16, y: 10, w: 5, h: 2 },
    ];
    expect(closeUpLetterSpacing(item(text, { words, itemCount: 2 }), text)?.text).toBe("SSN 219");
  });

  it("finds the values of a letter-spaced line and boxes their own glyphs", () => {
    const text = "S S N 2 1 9 - 0 9 - 9 9 9 9 o n r e c o r d";
    const span = spanOf(text, [5, 27, 31]);
    const boxes = detectOnPage([item(text, { glyphs: [span] })], 1, "blackout");
    expect(boxes.map((box) => [box.type, box.valuePreview])).toEqual([["ssn", "SSN: ***-**-9999"]]);
    // From the 2 (offset 6) to the last 9 (offset 26), padded by 0.2 and the span's slack.
    const left = ((60 + span.edges[12] - 1) / 600) * 100 - 0.2;
    const right = ((60 + span.edges[53] + 1) / 600) * 100 + 0.2;
    expect(boxes[0].bbox.x).toBeCloseTo(left, 9);
    expect(boxes[0].bbox.x + boxes[0].bbox.w).toBeCloseTo(right, 9);
  });
});
