import { describe, expect, it } from "vitest";
import { padBox } from "./geometry";
import { detectOnPage, mergeOverlappingDetections } from "./scan";
import type { BoxRect, RedactionBox, TextItem, WordBox } from "../model/records";
import { detectedBox } from "../model/records.testing";

function textItem(str: string, rect: Partial<TextItem> = {}): TextItem {
  return { str, leftPct: 10, topPct: 10, widthPct: 30, heightPct: 2, ...rect };
}

function box(name: string, bbox: BoxRect, page = 1): RedactionBox {
  return detectedBox({
    id: name,
    refCode: name.toUpperCase(),
    label: name,
    valuePreview: name,
    bbox,
    page,
  });
}

const rect = (x: number, y: number, w: number, h: number): BoxRect => ({ x, y, w, h });

describe("page scan", () => {
  it.each([
    ["no text items", []],
    [
      "blank items only",
      [textItem(""), textItem(" \u00a0\t "), { ...textItem(""), str: undefined }],
    ],
    ["ordinary prose", [textItem("Opening balance"), textItem("Thank you for banking with us")]],
  ])("finds nothing on a page with %s", (_, items) => {
    expect(detectOnPage(items as TextItem[], 1, "blackout")).toEqual([]);
  });

  it("names each box by its item's position in the full list, blank items counted", () => {
    const items = [
      textItem("Statement"),
      textItem("   "),
      textItem("Ref 12"),
      textItem("jane@example.com", { topPct: 30 }),
      textItem("123-45-6789", { topPct: 60 }),
    ];
    const boxes = detectOnPage(items, 4, "whiteout");
    expect(boxes.map((b) => b.id.split("-").slice(0, 3).join("-"))).toEqual([
      "email-4-3",
      "ssn-4-4",
    ]);
    expect(boxes.every((b) => b.page === 4 && b.style === "whiteout")).toBe(true);
  });

  it("boxes an item without words as the whole padded item", () => {
    const [found] = detectOnPage([textItem("Sort Code: 12-34-56")], 1, "blackout");
    expect(found.bbox).toEqual(padBox(10, 10, 30, 2));
  });

  describe("items with word boxes", () => {
    // "Sort Code: 12-34-56" laid out with each character 1 % wide from x = 20
    const words: WordBox[] = [
      { start: 0, end: 4, x: 20, y: 40, w: 4, h: 2 },
      { start: 5, end: 10, x: 25, y: 40, w: 5, h: 2 },
      { start: 11, end: 19, x: 31, y: 40, w: 8, h: 2 },
    ];
    const native = (str: string, itemWords = words) =>
      textItem(str, { leftPct: 20, topPct: 40, widthPct: 19, heightPct: 2, words: itemWords });

    it("boxes only the number of a labelled number", () => {
      const [found] = detectOnPage([native("Sort Code: 12-34-56")], 1, "blackout");
      expect(found.bbox).toEqual(padBox(31, 40, 8, 2));
    });

    it.each([
      ["leading", " Sort Code: 12-34-56"],
      ["trailing", "Sort Code: 12-34-56\u00a0"],
    ])("boxes an item with %s blanks whole, since its offsets no longer line up", (_, str) => {
      const [found] = detectOnPage([native(str)], 1, "blackout");
      expect(found.bbox).toEqual(padBox(20, 40, 19, 2));
    });

    it("boxes an item with an empty word list whole", () => {
      const [found] = detectOnPage([native("Sort Code: 12-34-56", [])], 1, "blackout");
      expect(found.bbox).toEqual(padBox(20, 40, 19, 2));
    });
  });

  it("merges detections with the same rectangle into the first one's record", () => {
    const items = [textItem("123-45-6789"), textItem("jane@example.com")];
    const boxes = detectOnPage(items, 1, "blackout");
    expect(boxes).toHaveLength(1);
    expect(boxes[0].type).toBe("ssn");
    const padded = padBox(10, 10, 30, 2);
    for (const key of ["x", "y", "w", "h"] as const) {
      expect(boxes[0].bbox[key]).toBeCloseTo(padded[key], 12);
    }
  });
});

describe("merging overlapping detections", () => {
  const page = { width: 612, height: 792 };
  it.each([
    ["exactly 0.35 of the smaller area", rect(6.5, 0, 10, 10), null],
    ["just over 0.35", rect(6.4, 0, 10, 10), rect(0, 0, 16.4, 10)],
    ["an edge only", rect(10, 0, 10, 10), null],
    ["a corner only", rect(10, 10, 5, 5), null],
    ["nothing, lying apart", rect(50, 50, 5, 5), null],
    ["all of a small box inside", rect(2, 2, 1, 1), rect(0, 0, 10, 10)],
    ["the whole first box from a larger one", rect(0, 0, 20, 20), rect(0, 0, 20, 20)],
  ])("against (0, 0, 10, 10), a box covering %s", (_, second, merged) => {
    const first = box("first", rect(0, 0, 10, 10));
    const result = mergeOverlappingDetections([first, box("second", second)], page);
    if (merged === null) {
      expect(result.map((b) => b.id)).toEqual(["first", "second"]);
      return;
    }
    expect(result).toHaveLength(1);
    expect(result[0]).toEqual({ ...first, bbox: merged });
    expect(result[0].bbox.w).toBeCloseTo(merged.w, 12);
  });

  it("gives a small first box the large rectangle and keeps the small one's record", () => {
    const small = box("small", rect(4, 4, 1, 1));
    const [merged] = mergeOverlappingDetections([small, box("large", rect(0, 0, 20, 20))], page);
    expect(merged).toEqual({ ...small, bbox: rect(0, 0, 20, 20) });
  });

  it("lets the first kept box take a later one, grows it, and never re-compares kept boxes", () => {
    const a = box("a", rect(0, 0, 10, 10));
    const b = box("b", rect(10.5, 0, 10, 10));
    const c = box("c", rect(5, 0, 10, 10)); // covers half of a and 0.45 of b: a takes it
    const d = box("d", rect(12, 0, 3, 10)); // only the grown a reaches it
    const result = mergeOverlappingDetections([a, b, c, d], page);
    // the grown a now overlaps b by 0.45, yet both stay
    expect(result).toEqual([{ ...a, bbox: rect(0, 0, 15, 10) }, b]);
  });

  it("never merges boxes of different pages", () => {
    const result = mergeOverlappingDetections(
      [box("p1", rect(0, 0, 10, 10), 1), box("p2", rect(0, 0, 10, 10), 2)],
      page,
    );
    expect(result.map((b) => b.id)).toEqual(["p1", "p2"]);
  });

  it("leaves its input untouched", () => {
    const input = [box("a", rect(0, 0, 10, 10)), box("b", rect(1, 1, 10, 10))];
    const snapshot = structuredClone(input);
    mergeOverlappingDetections(input, page);
    expect(input).toEqual(snapshot);
  });
});

describe("merging detections where a box is turned", () => {
  // The boxes are turned in points of the page, as the painter turns them in pixels: each case
  // on a letter page and on a tall, narrow one.
  const letter = { width: 612, height: 792 };
  const narrow = { width: 300, height: 900 };
  const turned = (x: number, y: number, w: number, h: number, rotation: number): BoxRect => ({
    ...rect(x, y, w, h),
    rotation,
  });

  /** The box moved `by` points along its own turned length. */
  function slid(bbox: BoxRect, by: number, page: { width: number; height: number }): BoxRect {
    const turn = ((bbox.rotation ?? 0) * Math.PI) / 180;
    return {
      ...bbox,
      x: bbox.x + ((by * Math.cos(turn)) / page.width) * 100,
      y: bbox.y + ((by * Math.sin(turn)) / page.height) * 100,
    };
  }
  const stamp = turned(30, 40, 20, 3, 330);

  /** The box's corners in points of the page. */
  function corners(bbox: BoxRect, page: { width: number; height: number }) {
    const turn = ((bbox.rotation ?? 0) * Math.PI) / 180;
    const [cx, cy] = [
      ((bbox.x + bbox.w / 2) * page.width) / 100,
      ((bbox.y + bbox.h / 2) * page.height) / 100,
    ];
    const [halfW, halfH] = [(bbox.w * page.width) / 200, (bbox.h * page.height) / 200];
    return [
      [-halfW, -halfH],
      [halfW, -halfH],
      [halfW, halfH],
      [-halfW, halfH],
    ].map(([u, v]) => [
      cx + u * Math.cos(turn) - v * Math.sin(turn),
      cy + u * Math.sin(turn) + v * Math.cos(turn),
    ]);
  }

  /** Whether a point (in points) lies in the box, or within a hair of its edge. */
  function inside(point: number[], bbox: BoxRect, page: { width: number; height: number }) {
    const turn = ((bbox.rotation ?? 0) * Math.PI) / 180;
    const dx = point[0] - ((bbox.x + bbox.w / 2) * page.width) / 100;
    const dy = point[1] - ((bbox.y + bbox.h / 2) * page.height) / 100;
    const along = dx * Math.cos(turn) + dy * Math.sin(turn);
    const across = dy * Math.cos(turn) - dx * Math.sin(turn);
    return (
      Math.abs(along) <= (bbox.w * page.width) / 200 + 1e-6 &&
      Math.abs(across) <= (bbox.h * page.height) / 200 + 1e-6
    );
  }

  it.each([
    ["identical turned boxes", letter, [stamp, stamp], 1],
    // centred 5 points in from the turned box's far end
    ["a turned box and an upright one over its end", letter, [stamp, rect(46.45, 37.2, 3, 1.5)], 1],
    [
      "an upright box and a turned one over its end",
      narrow,
      [rect(45.72, 39.36, 3, 1.5), stamp],
      1,
    ],
    ["boxes turned alike, end to end along the line", letter, [stamp, slid(stamp, 40, letter)], 1],
    ["boxes turned alike on a narrow page", narrow, [stamp, slid(stamp, 20, narrow)], 1],
    ["boxes turned by half a turn apart", letter, [stamp, { ...stamp, rotation: 150 }], 1],
    ["boxes turned differently", narrow, [stamp, { ...stamp, rotation: 30 }], 1],
    // below the rising line, inside its upright cover only
    ["a turned box and an upright one under it", letter, [stamp, rect(45, 42, 5, 2)], 2],
  ])("%s: one box or both, never less than they covered", (_, page, bboxes, count) => {
    const input = bboxes.map((bbox, i) => box(`box${i}`, bbox));
    const result = mergeOverlappingDetections(input, page);
    expect(result).toHaveLength(count);
    for (const { bbox } of input) {
      // A box is covered when one kept box holds all its corners: both are convex.
      const holder = result.find((kept) =>
        corners(bbox, page).every((corner) => inside(corner, kept.bbox, page)),
      );
      expect(holder, JSON.stringify({ bbox, result: result.map((b) => b.bbox) })).toBeDefined();
    }
  });

  it("keeps identical turned boxes as the one turned box", () => {
    const bbox = { ...stamp, rotation: 330.0000007 };
    const [merged, ...rest] = mergeOverlappingDetections([box("a", bbox), box("b", bbox)], letter);
    expect(rest).toEqual([]);
    expect(merged.bbox).toEqual(bbox);
  });

  it("joins boxes turned alike into one box turned with them, tight to both", () => {
    const [merged] = mergeOverlappingDetections(
      [box("a", stamp), box("b", slid(stamp, 40, letter))],
      letter,
    );
    expect(merged.bbox.rotation).toBeCloseTo(330, 9);
    // 40 points longer than either, and no wider across the line
    expect(merged.bbox.w).toBeCloseTo(20 + (40 / letter.width) * 100, 9);
    expect(merged.bbox.h).toBeCloseTo(3, 9);
  });
});

describe("page scan over runs joined from several items", () => {
  /** Pieces of one line, 1 % wide per character with one character's gap, joined. */
  function joinedLine(words: string[]) {
    const pieces = words.map((word, i) => {
      const start = words.slice(0, i).join(" ").length + (i > 0 ? 1 : 0);
      return { word, start, x: 10 + start };
    });
    return {
      str: words.join(" "),
      leftPct: 10,
      topPct: 30,
      widthPct: words.join(" ").length,
      heightPct: 2,
      itemCount: words.length,
      words: pieces.map(({ word, start, x }) => ({
        start,
        end: start + word.length,
        x,
        y: 30,
        w: word.length,
        h: 2,
      })),
    } satisfies TextItem;
  }

  it("boxes every value of the run, each over its own pieces, in text order", () => {
    const line = joinedLine(
      "Card 4242 4242 4242 4242 IBAN GB29 NWBK 6016 1331 9268 19 SSN 078-05-1120".split(" "),
    );
    const boxes = detectOnPage([textItem("Statement"), line], 2, "blackout");
    expect(boxes.map((b) => b.type)).toEqual(["credit_card", "bank_account", "ssn"]);
    const at = (value: string) => line.str.indexOf(value);
    const expected = [
      padBox(10 + at("4242"), 30, "4242 4242 4242 4242".length, 2),
      padBox(10 + at("GB29"), 30, "GB29 NWBK 6016 1331 9268 19".length, 2),
      padBox(10 + at("078"), 30, "078-05-1120".length, 2),
    ];
    // the SSN's piece alone gives the same box again, which the merge folds in
    boxes.forEach((b, i) =>
      (["x", "y", "w", "h"] as const).forEach((k) =>
        expect(b.bbox[k]).toBeCloseTo(expected[i][k], 9),
      ),
    );
    // each names the run by its position on the page
    expect(boxes.map((b) => b.id.split("-").slice(0, 3).join("-"))).toEqual([
      "card-2-1",
      "iban-2-1",
      "ssn-2-1",
    ]);
  });

  it("still finds what a piece shows on its own when the joined text hides it", () => {
    // the first labelled number is too short, so the rule gives up on the joined text
    const line = joinedLine(["Sort Code: 12-34", "Account No: 31926819"]);
    const boxes = detectOnPage([line], 1, "blackout");
    expect(boxes.map((b) => b.valuePreview)).toEqual(["Account: •••6819"]);
    const piece = line.words[1];
    expect(boxes[0].bbox).toEqual(padBox(piece.x, piece.y, piece.w, piece.h));
  });

  it("keeps a single item to its first value", () => {
    const boxes = detectOnPage(
      [textItem("Card 4242 4242 4242 4242 SSN 078-05-1120")],
      1,
      "blackout",
    );
    expect(boxes.map((b) => b.type)).toEqual(["ssn"]);
  });
});
