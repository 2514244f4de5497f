import { describe, expect, it } from "vitest";
import { BOX_PADDING_PCT, makeWordLocator, padBox } from "./geometry";
import type { WordBox } from "../model/records";

function expectRect(actual: unknown, expected: { x: number; y: number; w: number; h: number }) {
  const rect = actual as typeof expected;
  expect(Object.keys(rect).sort()).toEqual(["h", "w", "x", "y"]);
  for (const key of ["x", "y", "w", "h"] as const) expect(rect[key]).toBeCloseTo(expected[key], 10);
}

describe("padBox", () => {
  it.each([
    ["in the open page", [10, 20, 30, 2], { x: 9.8, y: 19.8, w: 30.4, h: 2.4 }],
    ["against the top-left corner", [0.1, 0, 5, 1], { x: 0, y: 0, w: 5.4, h: 1.4 }],
    ["against the right edge", [99.9, 50, 0.1, 1], { x: 99.7, y: 49.8, w: 0.3, h: 1.4 }],
    ["against the bottom edge", [10, 99, 5, 1], { x: 9.8, y: 98.8, w: 5.4, h: 1.2 }],
    ["covering the whole page", [0, 0, 100, 100], { x: 0, y: 0, w: 100, h: 100 }],
  ])("pads a rectangle %s", (_, [x, y, w, h], expected) => {
    expectRect(padBox(x, y, w, h), expected);
  });

  it("pads by the advertised amount", () => {
    expect(BOX_PADDING_PCT).toBe(0.2);
  });
});

describe("word locator", () => {
  // "4242 4242" on one line, "Smith" on the next
  const words: WordBox[] = [
    { start: 0, end: 4, x: 10, y: 10, w: 8, h: 2 },
    { start: 5, end: 9, x: 19, y: 10, w: 8, h: 2 },
    { start: 10, end: 15, x: 5, y: 13, w: 10, h: 2.5 },
  ];
  const locate = makeWordLocator(words);

  it.each([
    ["the blank between two words", 4, 1, null],
    ["a range past the last word", 15, 2, null],
    ["part of one word", 1, 2, { x: 9.8, y: 9.8, w: 8.4, h: 2.4 }],
    ["the end of one word and the start of the next", 3, 3, { x: 9.8, y: 9.8, w: 17.4, h: 2.4 }],
    ["words on two lines", 6, 6, { x: 4.8, y: 9.8, w: 22.4, h: 5.9 }],
  ])("boxes %s", (_, start, length, expected) => {
    const rect = locate(start, length);
    if (expected === null) expect(rect).toBeNull();
    else expectRect(rect, expected);
  });

  it("boxes nothing for an item without words", () => {
    expect(makeWordLocator([])(0, 10)).toBeNull();
  });
});
