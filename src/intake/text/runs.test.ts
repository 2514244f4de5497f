import { describe, expect, it } from "vitest";
import {
  BLANK_GAP_EM,
  HIDDEN_JOIN_GAP_EM,
  JOIN_GAP_EM,
  joinLineRuns,
  lineOfRect,
  type LinePiece,
} from "./runs";
import type { TextItem } from "../../model/records";

const SIZE = 10;

/**
 * A piece of `str` starting `at` points along a line through (x0, y0) in direction (dx, dy),
 * 6 pt per character; its rectangle is a plain stand-in in percent.
 */
function piece(
  str: string,
  at: number,
  options: {
    y0?: number;
    dx?: number;
    dy?: number;
    rtl?: boolean;
    size?: number;
    blankBefore?: boolean;
  } = {},
): LinePiece {
  const { y0 = 100, dx = 1, dy = 0, size = SIZE } = options;
  const advance = str.length * 6;
  const x = 50 + at * dx;
  const y = y0 + at * dy;
  return {
    item: { str, leftPct: x / 6, topPct: y / 8, widthPct: advance / 6, heightPct: 1.5 },
    line: { x, y, dx, dy, advance, size },
    rtl: options.rtl,
    blankBefore: options.blankBefore,
  };
}

/** Pieces laid one after another along the line, each `gap` font sizes after the last. */
function lineOf(words: string[], gapEm: number, options: Parameters<typeof piece>[2] = {}) {
  let at = 0;
  return words.map((word) => {
    const made = piece(word, at, options);
    at += word.length * 6 + gapEm * (options.size ?? SIZE);
    return made;
  });
}

const texts = (runs: TextItem[]) => runs.map((run) => run.str);

describe("joining the items of a line into runs", () => {
  it.each([
    ["a blank's width apart (monospace)", 0.6, ["GB29 NWBK 6016"]],
    ["just under the join limit", JOIN_GAP_EM - 0.01, ["GB29 NWBK 6016"]],
    ["just over the join limit", JOIN_GAP_EM + 0.01, ["GB29", "NWBK", "6016"]],
    ["two columns apart", 4, ["GB29", "NWBK", "6016"]],
    ["touching (a ligature cut out of a word)", 0, ["GB29NWBK6016"]],
    ["just under a blank", BLANK_GAP_EM - 0.01, ["GB29NWBK6016"]],
    ["just over a blank", BLANK_GAP_EM + 0.01, ["GB29 NWBK 6016"]],
    ["slightly overlapping (kerning)", -0.1, ["GB29NWBK6016"]],
    ["far overlapping (another layer of text)", -2, ["GB29", "NWBK", "6016"]],
  ])("joins items %s as %j", (_case, gapEm, expected) => {
    expect(texts(joinLineRuns(lineOf(["GB29", "NWBK", "6016"], gapEm)))).toEqual(expected);
  });

  it("takes the blank the producer left as an item of its own, however narrow the gap", () => {
    const [first, second] = lineOf(["fi", "le"], 0);
    expect(texts(joinLineRuns([first, { ...second, blankBefore: true }]))).toEqual(["fi le"]);
    const spaced = lineOf(["Card ", "4111"], 0);
    expect(texts(joinLineRuns(spaced))).toEqual(["Card 4111"]);
  });

  it("keeps two columns on one baseline apart while joining each column's words", () => {
    const left = lineOf(["Account", "holder"], 0.5);
    const right = lineOf(["SSN", "078-05-1120"], 0.5).map((p) =>
      piece(p.item.str, p.line.x - 50 + 300),
    );
    expect(texts(joinLineRuns([...left, ...right]))).toEqual(["Account holder", "SSN 078-05-1120"]);
  });

  it.each([
    ["the next line", { y0: 114 }],
    ["a baseline shifted by a third of the size", { y0: 103.4 }],
    ["another direction", { dx: 0, dy: 1 }],
    ["another size", { size: 20 }],
  ])("does not join an item on %s", (_case, options) => {
    const first = piece("4111", 0);
    const second = piece("1111", 4 * 6 + 6, options);
    expect(texts(joinLineRuns([first, second]))).toEqual(["4111", "1111"]);
  });

  it("joins a superscript-free baseline wobble within a fifth of the size", () => {
    const second = piece("1111", 30, { y0: 101.5 });
    expect(texts(joinLineRuns([piece("4111", 0), second]))).toEqual(["4111 1111"]);
  });

  it("joins along a turned line", () => {
    const down = lineOf(["078-05", "1120"], 0.4, { dx: 0, dy: 1 });
    expect(texts(joinLineRuns(down))).toEqual(["078-05 1120"]);
    const slanted = lineOf(["078-05", "1120"], 0.4, { dx: Math.SQRT1_2, dy: -Math.SQRT1_2 });
    expect(texts(joinLineRuns(slanted))).toEqual(["078-05 1120"]);
  });

  it("joins right-to-left items, each lying before the last on the line, in reading order", () => {
    // reading order: "חשבון" (rightmost) first, then "מספר" to its left
    const first = piece("חשבון", 100, { rtl: true });
    const second = piece("מספר", 100 - 4 * 6 - 5, { rtl: true });
    expect(texts(joinLineRuns([first, second]))).toEqual(["חשבון מספר"]);
    // laid out left to right, the same two are too far apart the other way round
    expect(texts(joinLineRuns([second, { ...first, rtl: true }]))).toEqual(["מספר", "חשבון"]);
    // a left-to-right item never continues a right-to-left one
    const latin = piece("12", 100 - 2 * 6 - 5);
    expect(texts(joinLineRuns([first, latin]))).toEqual(["חשבון", "12"]);
  });

  it("gives back the very items where nothing joins, blank items in place", () => {
    const blank = {
      ...piece("  ", 200),
      item: { str: "  ", leftPct: 1, topPct: 1, widthPct: 1, heightPct: 1 },
    };
    const pieces = [piece("Statement", 0, { y0: 100 }), blank, piece("Page 1", 0, { y0: 300 })];
    const runs = joinLineRuns(pieces);
    expect(runs).toHaveLength(3);
    runs.forEach((run, i) => expect(run).toBe(pieces[i].item));
  });

  it("ends a run at a blank item", () => {
    const [a, b] = lineOf(["4111", "1111"], 0.5);
    const blank = { ...a, item: { ...a.item, str: "" } };
    expect(texts(joinLineRuns([a, blank, b]))).toEqual(["4111", "", "1111"]);
  });

  it("gives a run the union of its pieces and one word box for each", () => {
    const pieces = lineOf(["GB29", "NWBK"], 0.6, { y0: 100 });
    pieces[1].item = { ...pieces[1].item, topPct: 11, heightPct: 3 };
    const [run] = joinLineRuns(pieces);
    const [a, b] = pieces.map((p) => p.item);
    expect(run).toEqual({
      str: "GB29 NWBK",
      leftPct: a.leftPct,
      topPct: 11,
      widthPct: b.leftPct + b.widthPct - a.leftPct,
      heightPct: 14 - 11,
      itemCount: 2,
      words: [
        { start: 0, end: 4, x: a.leftPct, y: a.topPct, w: a.widthPct, h: a.heightPct },
        { start: 5, end: 9, x: b.leftPct, y: 11, w: b.widthPct, h: 3 },
      ],
    });
  });

  it("keeps the word boxes of an item that has them, shifted to where it starts in the run", () => {
    const [first, second] = lineOf(["Card", "4111 1111"], 0.5);
    second.item = {
      ...second.item,
      words: [
        { start: 0, end: 4, x: 30, y: 12, w: 4, h: 1 },
        { start: 5, end: 9, x: 35, y: 12, w: 4, h: 1 },
      ],
    };
    const [run] = joinLineRuns([first, second]);
    expect(run.words!.map((w) => [w.start, w.end, w.x])).toEqual([
      [0, 4, first.item.leftPct],
      [5, 9, 30],
      [10, 14, 35],
    ]);
  });
});

describe("joining the words of a text layer drawn invisibly over a scan", () => {
  const hidden = (pieces: LinePiece[]) =>
    pieces.map((p) => ({ ...p, item: { ...p.item, hidden: true } }));
  it.each([
    // OCR puts each word down on its own, about 0.9 font sizes apart, on lines of two gaps too.
    ["0.9 apart", 0.9, ["Account Number 73104482"]],
    ["just under the limit", HIDDEN_JOIN_GAP_EM - 0.01, ["Account Number 73104482"]],
    ["just over the limit", HIDDEN_JOIN_GAP_EM + 0.01, ["Account", "Number", "73104482"]],
  ])("joins words %s", (_case, gapEm, expected) => {
    const words = ["Account", "Number", "73104482"];
    expect(texts(joinLineRuns(hidden(lineOf(words, gapEm))))).toEqual(expected);
  });

  it("keeps drawn text 0.9 apart as it was, and a drawn word apart from a hidden one", () => {
    const words = lineOf(["Sort", "Code", "09-01-28"], 0.9);
    expect(texts(joinLineRuns(words))).toEqual(["Sort", "Code", "09-01-28"]);
    const [label, code, value] = words;
    expect(
      texts(joinLineRuns([label, code, { ...value, item: { ...value.item, hidden: true } }])),
    ).toEqual(["Sort", "Code", "09-01-28"]);
  });
});

describe("the line of an item known by its rectangle", () => {
  it("runs along the bottom of the rectangle, less the share below the baseline", () => {
    const line = lineOfRect(
      { str: "x", leftPct: 10, topPct: 20, widthPct: 30, heightPct: 1.17 },
      600,
      1000,
    );
    expect(line.x).toBeCloseTo(60, 9);
    expect(line.y).toBeCloseTo(211.7 - 2.5, 9);
    expect([line.dx, line.dy]).toEqual([1, 0]);
    expect(line.advance).toBeCloseTo(180, 9);
    expect(line.size).toBeCloseTo(10, 9);
  });
});

describe("joining a line whose word gaps were widened", () => {
  const justified = ["Pay", "GB29", "NWBK", "6016", "now"];
  it.each([
    ["evenly 1.2 font sizes apart (justified)", justified, 1.2, ["Pay GB29 NWBK 6016 now"]],
    ["evenly 1.5 font sizes apart", justified, 1.5, ["Pay GB29 NWBK 6016 now"]],
    // Groups set evenly apart, as a value spaced out with kerning, up to three font sizes.
    ["evenly 1.6 font sizes apart", justified, 1.6, ["Pay GB29 NWBK 6016 now"]],
    ["evenly 2.9 font sizes apart", justified, 2.9, ["Pay GB29 NWBK 6016 now"]],
    ["evenly 3.2 font sizes apart", justified, 3.2, justified],
    // Two or three cells a row are a table's, however even.
    ["three cells 1.2 apart", ["GB29", "NWBK", "6016"], 1.2, ["GB29", "NWBK", "6016"]],
  ])("%s", (_case, words, gapEm, expected) => {
    expect(texts(joinLineRuns(lineOf(words, gapEm)))).toEqual(expected);
  });

  it("keeps apart gaps over 1.5 font sizes that differ by more than a tenth", () => {
    const pieces = lineOf(["GB29", "NWBK", "6016", "1331"], 2);
    // the last gap a fifth wider
    const last = pieces[3];
    pieces[3] = { ...last, line: { ...last.line, x: last.line.x + 0.4 * last.line.size } };
    expect(texts(joinLineRuns(pieces))).toEqual(["GB29", "NWBK", "6016", "1331"]);
  });

  it("keeps apart gaps that are not the line's even word spacing", () => {
    const line = lineOf(["Pay", "GB29", "NWBK"], 1.0);
    const [, last] = lineOf(["NWBK", "6016"], 3);
    const far = { ...last, line: { ...last.line, x: line[2].line.x + 4 * 6 + 30 } };
    const tail = lineOf(["x", "now"], 1.0).map((p) => ({
      ...p,
      line: { ...p.line, x: p.line.x + far.line.x + 30 },
    }));
    expect(texts(joinLineRuns([...line, far, ...tail]))).toEqual([
      "Pay",
      "GB29",
      "NWBK",
      "6016",
      "x",
      "now",
    ]);
  });

  it("keeps the columns of a table apart where the cells line up with the rows above and below", () => {
    const row = (y0: number) => lineOf(["Date", "Ref", "Amount", "Total"], 1.2, { y0 });
    const rows = [...row(100), ...row(114), ...row(128)];
    expect(texts(joinLineRuns(rows))).toEqual(rows.map((p) => p.item.str));
    // The same row alone, with no neighbours to line up with, reads as one widened line.
    expect(texts(joinLineRuns(row(100)))).toEqual(["Date Ref Amount Total"]);
  });
});
