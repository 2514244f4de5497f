import { describe, expect, it } from "vitest";
import { detectOnPage } from "./scan";
import type { TextItem } from "../model/records";

/** A line of a block at the left edge `left`, `line` lines down, 1.5 % high, 6 % wide a word. */
const line = (str: string, row: number, left = 10): TextItem => ({
  str,
  leftPct: left,
  topPct: 20 + row * 2,
  widthPct: 40,
  heightPct: 1.5,
});

const found = (items: TextItem[]) =>
  detectOnPage(items, 1, "blackout").map((box) => [box.type, box.bbox.y]);

describe("a value broken at a line end", () => {
  it.each([
    ["after a hyphen", ["The customer number 219-", "09-9999 is on record"], "ssn"],
    ["between two hyphens", ["The customer number 219-09-", "9999 is on record"], "ssn"],
    [
      "between an IBAN's groups",
      ["Please pay GB82 WEST 1234", "5698 7654 32 by Friday"],
      "bank_account",
    ],
    ["between a card's groups", ["Card 4242 4242", "4242 4242 was charged"], "credit_card"],
  ])("%s gives one box on each line", (_case, [first, second], type) => {
    const boxes = found([line(first, 0), line(second, 1)]);
    expect(boxes).toEqual([
      [type, 20 - 0.2],
      [type, 22 - 0.2],
    ]);
  });

  it.each([
    [
      "a line of another block (other left edge)",
      [line("Ref 219-", 0), line("09-9999 due", 1, 55)],
    ],
    ["the next column's first line (same row)", [line("Ref 219-", 0), line("09-9999 due", 0, 55)]],
    ["a line far below", [line("Ref 219-", 0), line("09-9999 due", 6)]],
    ["a line above", [line("Ref 219-", 1), line("09-9999 due", 0)]],
    ["a line of a larger size", [line("Ref 219-", 0), { ...line("09-9999 due", 1), heightPct: 3 }]],
  ])("does not run into %s", (_case, items) => {
    expect(found(items)).toEqual([]);
  });

  it("leaves two lines alone when neither end is open", () => {
    expect(found([line("Dated 12 May", 0), line("2026 and signed", 1)])).toEqual([]);
  });
});

it("does not run a whole value on one line on into the next line's first words", () => {
  // The IBAN followed by "6" passes the check by chance; the line's own IBAN is the finding.
  const boxes = detectOnPage(
    [line("IBAN GB82 WEST 1234 5698 7654 32", 0), line("6 Jan 2026  Card payment", 1)],
    1,
    "blackout",
  );
  expect(boxes.map((box) => [box.type, box.bbox.y])).toEqual([["bank_account", 20 - 0.2]]);
});

describe("the boxes of a value broken at a line end", () => {
  it("are one finding named after the first piece; values whole on one line stand alone", () => {
    const boxes = detectOnPage(
      [
        line("Mail jane.doe@example.com or call", 0),
        line("The customer number 219-", 1),
        line("09-9999 is on record", 2),
        line("Please pay GB82 WEST 1234", 4),
        line("5698 7654 32 by Friday", 5),
      ],
      1,
      "blackout",
    );
    expect(boxes.map((box) => [box.type, box.id.split("-").slice(0, 3).join("-")])).toEqual([
      ["email", "email-1-0"],
      ["ssn", "ssn-1-1"],
      ["ssn", "ssn-1-2"],
      ["bank_account", "iban-1-3"],
      ["bank_account", "iban-1-4"],
    ]);
    const [email, ssnHead, ssnTail, ibanHead, ibanTail] = boxes;
    expect(email).not.toHaveProperty("findingId");
    expect(ssnHead.findingId).toBe(ssnHead.id);
    expect(ssnTail.findingId).toBe(ssnHead.id);
    expect(ibanHead.findingId).toBe(ibanHead.id);
    expect(ibanTail.findingId).toBe(ibanHead.id);
    expect(new Set(boxes.map((box) => box.id)).size).toBe(5);
    // Both pieces tell the same value.
    expect(ssnTail).toMatchObject({
      label: ssnHead.label,
      valuePreview: ssnHead.valuePreview,
      refCode: ssnHead.refCode,
    });
  });
});

it("keeps a piece apart from a box found on its line, so that each can be dismissed alone", () => {
  // Without glyph places both boxes cover the whole second line: folded into the e-mail's box,
  // the SSN's second piece would be uncovered once the e-mail is dismissed.
  const boxes = detectOnPage(
    [line("The customer number 219-", 0), line("09-9999 or jane@example.com", 1)],
    1,
    "blackout",
  );
  expect(boxes.map((box) => [box.type, box.bbox.y, box.findingId !== undefined])).toEqual([
    ["email", 22 - 0.2, false],
    ["ssn", 20 - 0.2, true],
    ["ssn", 22 - 0.2, true],
  ]);
});

it.each([
  ["right after an IBAN's check digits", ["Pay to IBAN:GB82", "WEST 1234 5698 7654 32 by Friday"]],
  ["after an IBAN's short last group", ["Please pay GB82 WEST 1234 5698 7", "654 32 by Friday"]],
])("finds a value broken %s, one box on each line", (_case, [first, second]) => {
  expect(found([line(first, 0), line(second, 1)])).toEqual([
    ["bank_account", 20 - 0.2],
    ["bank_account", 22 - 0.2],
  ]);
});
