// A page's glyph spans are kept compact and placed on request: a ligature places all of its
// characters at its one glyph, a character beyond Latin-1 is looked up like any other, and a run
// joined from several items places each item's span where its text starts in the run.
import { describe, expect, it } from "vitest";
import { placedSpan } from "../../../detection/geometry";
import { pdfjsLinePieces } from "./pageItems";
import { joinLineRuns } from "../../text/runs";
import type { WidthTable } from "./glyphSpans";
import type { Matrix, PageView } from "../../text/textPlacement";

const VIEW: PageView = { transform: [1, 0, 0, -1, 0, 792] as Matrix, width: 612, height: 792 };
const SIZE = 10;

/** Glyph texts by code, with their widths in thousandths: "ff" and "ffi" are ligatures. */
const GLYPHS: [string, number][] = [
  ["o", 556],
  ["f", 278],
  ["i", 222],
  ["c", 500],
  ["e", 556],
  ["ff", 560],
  ["ffi", 778],
  ["x", 500],
  ["€", 556],
  ["5", 556],
  [" ", 278],
];

/** The font's widths as the page's drawing gives them: in font sizes, ligatures as one glyph. */
const TABLE: WidthTable = Object.assign(
  new Map(GLYPHS.map(([text, width]) => [text, width / 1000] as const)),
  { longest: 3 },
);

const widthOf = (text: string) => GLYPHS.find(([t]) => t === text)![1] * (SIZE / 1000);

/** Items on the baseline y = 700, each starting at its `x` and as wide as its glyphs. */
function contentOf(items: { str: string; x: number; glyphs: string[] }[]) {
  return {
    items: items.map(({ str, x, glyphs }) => ({
      str,
      transform: [SIZE, 0, 0, SIZE, x, 700],
      width: glyphs.reduce((sum, text) => sum + widthOf(text), 0),
      height: SIZE,
      dir: "ltr",
      fontName: "F1",
    })),
    styles: {},
  };
}

const widthsOf = (name: string) => (name === "F1" ? TABLE : undefined);

describe("glyph spans placed on request", () => {
  it.each([
    {
      name: "a three-character ligature and single glyphs around it",
      str: "office",
      glyphs: ["o", "ffi", "c", "e"],
      chars: [1, 3, 1, 1],
    },
    {
      name: "a two-character ligature where a longer one does not follow",
      str: "offe",
      glyphs: ["o", "ff", "e"],
      chars: [1, 2, 1],
    },
    { name: "a character beyond Latin-1", str: "€5x", glyphs: ["€", "5", "x"], chars: [1, 1, 1] },
  ])("$name", ({ str, glyphs, chars }) => {
    const [piece] = pdfjsLinePieces(contentOf([{ str, x: 100, glyphs }]), VIEW, { widthsOf });
    const span = placedSpan(piece.item.glyphs![0]);
    const expected: number[] = [];
    let at = 0;
    glyphs.forEach((text, k) => {
      for (let n = 0; n < chars[k]; n++) expected.push(at, at + widthOf(text));
      at += widthOf(text);
    });
    expect(span.edges).toHaveLength(expected.length);
    span.edges.forEach((edge, k) => expect(edge).toBeCloseTo(expected[k], 9));
    expect([span.x, span.y]).toEqual([100, 92]);
    // Written out (a copy of the page's text, the benchmark's digest), the span is its placement.
    expect(JSON.parse(JSON.stringify(piece.item)).glyphs[0]).toEqual(
      JSON.parse(JSON.stringify(span)),
    );
  });

  it("places each piece of a joined run where its text starts in the run", () => {
    const pieces = pdfjsLinePieces(
      contentOf([
        { str: "office", x: 100, glyphs: ["o", "ffi", "c", "e"] },
        { str: "€5", x: 100 + 23.9 + 2.78, glyphs: ["€", "5"] },
      ]),
      VIEW,
      { widthsOf },
    );
    const [run] = joinLineRuns(pieces);
    expect(run.str).toBe("office €5");
    const spans = run.glyphs!.map(placedSpan);
    expect(spans.map((span) => span.start)).toEqual([0, 7]);
    pieces.forEach((piece, k) => {
      const own = placedSpan(piece.item.glyphs![0]);
      expect({ ...spans[k], start: 0 }).toEqual(own);
    });
  });
});
