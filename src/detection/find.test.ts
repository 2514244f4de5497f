import { describe, expect, it } from "vitest";
import type { PdfPage } from "../intake/types";
import { findTextOnPages, makeSearchBoxes } from "./find";
import type { FindHit, TextItem } from "../model/records";
import { customBox } from "../model/records.testing";
import { wordBoxes } from "./wordBoxes.testing";

function page(pageNumber: number, textItems: TextItem[]): PdfPage {
  return {
    pageNumber,
    width: 612,
    height: 792,
    detectedBoxes: [],
    textItems,
    renderPage: () => Promise.reject(new Error("not rendered in these tests")),
  };
}

/** Where the items' words lie: 2 % per character, on one line at y = 10. */
const ITEM_LINE = { perCharacter: 2, y: 10 };

function item(str: string, withWords = true): TextItem {
  return {
    str,
    leftPct: 0,
    topPct: 10,
    widthPct: str.length * 2,
    heightPct: 2,
    words: withWords ? wordBoxes(str, ITEM_LINE) : undefined,
  };
}

const near = (value: number) => expect.closeTo(value, 6);

describe("finding a phrase in the page text", () => {
  it.each([
    { name: "ignores case", items: [item("Invoice INVOICE invoice")], query: "invoice", count: 3 },
    { name: "trims the query", items: [item("Total due")], query: "  due ", count: 1 },
    { name: "needs two characters", items: [item("a a a")], query: " a ", count: 0 },
    { name: "never overlaps", items: [item("a a a")], query: "a a", count: 1 },
    {
      name: "one hit per item without words",
      items: [item("ab ab ab", false)],
      query: "ab",
      count: 1,
    },
    { name: "skips blank items", items: [item("   ")], query: "  ", count: 0 },
  ])("$name", ({ items, query, count }) => {
    expect(findTextOnPages([page(1, items)], query)).toHaveLength(count);
  });

  it("boxes the words of each occurrence, padded, in page and item order", () => {
    const hits = findTextOnPages(
      [page(2, [item("pay Acme now"), item("ACME")]), page(1, [item("acme")])],
      "acme",
    );
    expect(hits.map((hit) => [hit.page, hit.context])).toEqual([
      [2, "pay Acme now"],
      [2, "ACME"],
      [1, "acme"],
    ]);
    expect(hits[0].bbox).toEqual({ x: near(7.8), y: near(9.8), w: near(8.4), h: near(2.4) });
  });

  it("boxes the whole item when its text needed trimming", () => {
    const [hit] = findTextOnPages([page(1, [item(" card 4111 ")])], "4111");
    expect(hit.bbox).toEqual({ x: 0, y: near(9.8), w: near(22.4), h: near(2.4) });
  });

  it("boxes the right words when lower-casing lengthens the text", () => {
    // "İ" lower-cases to two code units; offsets must still point into the original words.
    const [hit] = findTextOnPages([page(1, [item("İİİİ 12 34")])], "12");
    expect(hit.bbox.x).toBeCloseTo(9.8, 6);
    expect(hit.bbox.w).toBeCloseTo(4.4, 6);
    expect(findTextOnPages([page(1, [item("İSTANBUL")])], "istanbul")).toHaveLength(0);
    expect(findTextOnPages([page(1, [item("İSTANBUL")])], "İstanbul")).toHaveLength(1);
  });
});

const hit = (page: number, x: number, rotation?: number): FindHit => ({
  page,
  bbox: { x, y: 10, w: 10, h: 2, ...(rotation !== undefined && { rotation }) },
  context: "",
});

describe("turning hits into boxes", () => {
  it.each([
    {
      name: "an active box within 0.1",
      existing: customBox({ bbox: { x: 10.09, y: 9.91, w: 10, h: 2.05 } }),
      added: 0,
    },
    {
      name: "a box 0.15 away",
      existing: customBox({ bbox: { x: 10, y: 10, w: 10.15, h: 2 } }),
      added: 1,
    },
    { name: "another page", existing: customBox({ page: 2 }), added: 1 },
    { name: "a dismissed box", existing: customBox({ active: false }), added: 1 },
    {
      name: "a rotated box",
      existing: customBox({ bbox: { x: 10, y: 10, w: 10, h: 2, rotation: 45 } }),
      added: 1,
    },
    {
      name: "a detected box of any type",
      existing: customBox({ category: "financial", type: "iban" }),
      added: 0,
    },
    // A hit on a turned line is boxed turned with it, as the scan boxes a value there.
    {
      name: "a box turned as the hit is",
      existing: customBox({ bbox: { x: 10, y: 10, w: 10, h: 2, rotation: 330.0000007 } }),
      hitTurn: 330.0000007,
      added: 0,
    },
    {
      name: "a box a half turn from the hit's, the same rectangle",
      existing: customBox({ bbox: { x: 10, y: 10, w: 10, h: 2, rotation: 150 } }),
      hitTurn: 330,
      added: 0,
    },
    { name: "an upright box, the hit turned", existing: customBox(), hitTurn: 330, added: 1 },
  ])("a hit next to $name", ({ existing, added, hitTurn }) => {
    expect(makeSearchBoxes([existing], [hit(1, 10, hitTurn)], "acme", 5)).toHaveLength(added);
  });

  it("numbers after the search boxes present, in blackout, with the trimmed term", () => {
    const existing = [
      customBox({ id: "s1", type: "search", refCode: "FR-01", bbox: { x: 50, y: 50, w: 5, h: 5 } }),
      customBox({ id: "s2", type: "search", refCode: "FR-02", bbox: { x: 60, y: 50, w: 5, h: 5 } }),
      customBox({ id: "c1", bbox: { x: 70, y: 50, w: 5, h: 5 } }),
    ];
    const hits = [hit(3, 10), hit(1, 30)];
    const made = makeSearchBoxes(existing, hits, "  Acme Ltd ", 1700000000123.7);
    expect(made).toEqual([
      {
        id: "search-1700000000123-0",
        refCode: "FR-03",
        category: "custom",
        type: "search",
        label: 'Find: "Acme Ltd"',
        valuePreview: "Acme Ltd",
        bbox: hits[0].bbox,
        active: true,
        page: 3,
        style: "blackout",
      },
      expect.objectContaining({ id: "search-1700000000123-1", refCode: "FR-04", page: 1 }),
    ]);
    expect(made[0].bbox).not.toBe(hits[0].bbox);
  });

  it("pads numbers to two digits only", () => {
    const many = Array.from({ length: 99 }, (_, i) =>
      customBox({ id: `s${i}`, type: "search", bbox: { x: 0, y: i * 0.5, w: 1, h: 0.1 } }),
    );
    expect(makeSearchBoxes(many, [hit(1, 40)], "x")[0].refCode).toBe("FR-100");
  });

  it("makes nothing when every hit is covered, so no undo step is due", () => {
    expect(makeSearchBoxes([customBox({})], [hit(1, 10), hit(1, 10)], "acme")).toEqual([]);
  });

  it("does not compare hits with one another", () => {
    expect(makeSearchBoxes([], [hit(1, 10), hit(1, 10)], "acme")).toHaveLength(2);
  });
});

describe("search over runs joined from several items", () => {
  it("finds a phrase across pieces and boxes exactly the pieces it touches", () => {
    const run: TextItem = {
      str: "IBAN GB29 NWBK 6016",
      leftPct: 0,
      topPct: 10,
      widthPct: 38,
      heightPct: 2,
      itemCount: 4,
      words: wordBoxes("IBAN GB29 NWBK 6016", ITEM_LINE),
    };
    const hits = findTextOnPages([page(1, [run])], "gb29 nwbk");
    expect(hits).toEqual([
      { page: 1, bbox: { x: 10 - 0.2, y: 10 - 0.2, w: 18 + 0.4, h: 2.4 }, context: run.str },
    ]);
  });
});
