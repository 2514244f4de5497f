import { describe, expect, it } from "vitest";
import { RECOGNISERS, type RecogniserKind } from "./recognisers";
import { detectOnPage } from "./scan";
import type { TextItem } from "../model/records";

/** A cell of a table row: its text at `left` percent of the page, on the row at `top`. */
const cell = (str: string, left: number, top = 20): TextItem => ({
  str,
  leftPct: left,
  topPct: top,
  widthPct: str.length * 0.9,
  heightPct: 1.5,
});

const found = (items: TextItem[]) =>
  detectOnPage(items, 1, "blackout").map((box) => ({ type: box.type, x: box.bbox.x }));

describe("a label in a cell of its own", () => {
  it.each([
    [
      "a sort code two font sizes on",
      [cell("Sort code", 10), cell("30-96-48", 22)],
      "bank_account",
    ],
    [
      "an account number one font size on",
      [cell("Account no.", 10), cell("21735562", 21)],
      "bank_account",
    ],
    [
      "a routing number in the next column",
      [cell("Routing No.", 10), cell("021000021", 40)],
      "bank_account",
    ],
    ["a labelled phone", [cell("Cell:", 10), cell("(555) 867-5309", 30)], "phone"],
    [
      "the label's cell delivered after the value's",
      [cell("30-96-48", 22), cell("Sort code", 10)],
      "bank_account",
    ],
  ])("reads %s, boxing the value only", (_case, items, type) => {
    const value = items.find((item) => /\d/.test(item.str))!;
    const boxes = found(items);
    expect(boxes.map((box) => box.type)).toEqual([type]);
    expect(boxes[0].x).toBeGreaterThan(value.leftPct - 0.5);
  });

  it.each([
    ["columns of numbers side by side", [cell("12345678", 10), cell("87654321", 22)]],
    [
      "another cell between label and value",
      [cell("Sort code", 10), cell("see below", 20), cell("30-96-48", 32)],
    ],
    ["the value on the next row", [cell("Sort code", 10), cell("30-96-48", 22, 23)]],
    [
      "a value cell that does not begin with the number",
      [cell("Account no.", 10), cell("Ref 21735562", 21)],
    ],
    ["a cell to the left of the label", [cell("30-96-48", 2), cell("Sort code", 12)]],
  ])("suggests nothing for %s", (_case, items) => {
    expect(found(items)).toEqual([]);
  });
});

describe("every recogniser with label words", () => {
  // [kind, its label in one cell, a value in the next that no recogniser finds on its own]
  const rows: [RecogniserKind, string, string][] = [
    ["bank", "Sort code", "30-96-48"],
    ["phone", "Cell:", "(555) 867-5309"],
  ];

  it("has a row here", () => {
    const labelled = RECOGNISERS.filter((recogniser) => recogniser.labelled);
    expect(rows.map(([kind]) => kind)).toEqual(labelled.map(({ kind }) => kind));
  });

  it.each(rows)("finds a %s value in the cell after its label", (kind, label, value) => {
    expect(detectOnPage([cell(value, 30)], 1, "blackout")).toEqual([]);
    const boxes = detectOnPage([cell(label, 10), cell(value, 30)], 1, "blackout");
    // An id is the kind, the page and the item's index, then the time and a random part.
    expect(boxes.map((box) => box.id.startsWith(`${kind}-1-1-`))).toEqual([true]);
    expect(boxes[0].bbox.x).toBeGreaterThan(30 - 0.5);
  });
});
