import { describe, expect, it } from "vitest";
import { PDFJS_OPS } from "../libraryCodes";
import {
  addDrawnWidths,
  glyphsByFont,
  type DrawnFont,
  type FontTables,
  type OperatorList,
} from "./drawnWidths";
import { knowsText } from "./glyphSpans";

const glyph = (unicode: string, width = 500) => ({ unicode, width, isSpace: unicode === " " });
const show = (text: string, width = 500) => [
  PDFJS_OPS.showText,
  [[...text].map((char) => glyph(char, width))],
];

function listOf(...ops: unknown[][]): OperatorList {
  return { fnArray: ops.map((op) => op[0] as number), argsArray: ops.map((op) => op[1]) };
}

const textsByFont = (list: OperatorList) =>
  Object.fromEntries(
    [...glyphsByFont(list)].map(([name, glyphs]) => [
      name,
      glyphs.map((g) => g.unicode as string).join(""),
    ]),
  );

describe("the font that each shown glyph is drawn in", () => {
  const font = (name: string) => [PDFJS_OPS.setFont, [name, 11]];
  it.each([
    {
      name: "the font set before the text, kerning numbers left out",
      list: listOf(font("A"), [PDFJS_OPS.showText, [[glyph("a"), -120, glyph("b")]]]),
      expected: { A: "ab" },
    },
    {
      name: "a font set inside a saved state is undone by its restore",
      list: listOf(
        font("A"),
        [PDFJS_OPS.save, null],
        font("B"),
        show("b"),
        [PDFJS_OPS.restore, null],
        show("a"),
      ),
      expected: { A: "a", B: "b" },
    },
    {
      name: "a form XObject and a group keep the font outside them",
      list: listOf(
        font("A"),
        [PDFJS_OPS.paintFormXObjectBegin, [null, null]],
        [PDFJS_OPS.beginGroup, [{}]],
        font("B"),
        show("b"),
        [PDFJS_OPS.endGroup, [{}]],
        show("c"),
        [PDFJS_OPS.paintFormXObjectEnd, null],
        show("a"),
      ),
      expected: { A: "ca", B: "b" },
    },
    {
      name: "a font chosen by a graphics state",
      list: listOf(
        font("A"),
        [
          PDFJS_OPS.setGState,
          [
            [
              ["LW", 2],
              ["Font", ["G", 9]],
            ],
          ],
        ],
        show("g"),
      ),
      expected: { G: "g" },
    },
    {
      name: "an annotation starts with no font, and text before its own is not counted",
      list: listOf(
        font("A"),
        show("a"),
        [PDFJS_OPS.beginAnnotation, ["1R", [0, 0, 1, 1], [1, 0, 0, 1, 0, 0], null, false]],
        show("x"),
        font("N"),
        show("n"),
        [PDFJS_OPS.endAnnotation, null],
        show("y"),
      ),
      expected: { A: "a", N: "n" },
    },
    {
      name: "a restore with nothing saved keeps the font",
      list: listOf(font("A"), [PDFJS_OPS.restore, null], show("a")),
      expected: { A: "a" },
    },
  ])("$name", ({ list, expected }) => {
    expect(textsByFont(list)).toEqual(expected);
  });
});

describe("a font's table of widths", () => {
  const plain: DrawnFont = {};
  const tablesFrom = (list: OperatorList, fonts: Record<string, DrawnFont | undefined>) => {
    const tables: FontTables = new Map();
    addDrawnWidths(tables, glyphsByFont(list), (name) => fonts[name]);
    return tables;
  };

  it("holds each text's advance in font sizes, through the font's matrix", () => {
    const list = listOf(
      [PDFJS_OPS.setFont, ["A", 10]],
      [PDFJS_OPS.showText, [[glyph("W", 944), glyph(" ", 278)]]],
      [PDFJS_OPS.setFont, ["B", 10]],
      [PDFJS_OPS.showText, [[glyph("W", 472)]]],
    );
    const tables = tablesFrom(list, { A: plain, B: { fontMatrix: [0.002, 0, 0, 0.002, 0, 0] } });
    expect(tables.get("A")?.get("W")).toBeCloseTo(0.944, 12);
    expect(tables.get("A")?.get(" ")).toBeCloseTo(0.278, 12);
    expect(tables.get("B")?.get("W")).toBeCloseTo(0.944, 12);
  });

  it("knows a ligature by its text and its compatibility form", () => {
    const list = listOf([PDFJS_OPS.setFont, ["A", 10]], show("\uFB01"), show("n"));
    const table = tablesFrom(list, { A: plain }).get("A")!;
    expect(table.get("fi")).toBeCloseTo(0.5, 12);
    expect(table.longest).toBe(2);
    expect(knowsText(table, "fin")).toBe(true);
    expect(knowsText(table, "fine")).toBe(false);
  });

  it("grows with every page listed, and forgets a text drawn at two widths", () => {
    const tables: FontTables = new Map();
    const fontOf = () => plain;
    const page = (text: string, width: number) =>
      glyphsByFont(listOf([PDFJS_OPS.setFont, ["A", 10]], show(text, width)));
    addDrawnWidths(tables, page("ab", 500), fontOf);
    addDrawnWidths(tables, page("c", 600), fontOf);
    addDrawnWidths(tables, page("a", 700), fontOf);
    const table = tables.get("A")!;
    expect(knowsText(table, "b c")).toBe(true);
    expect(knowsText(table, "ab")).toBe(false);
  });

  it.each([
    ["a font written down the page", { vertical: true }],
    ["a font whose object never arrived", undefined],
    ["a font with a degenerate matrix", { fontMatrix: [0, 0, 0, 0.001, 0, 0] }],
  ])("has none for %s, and keeps none once listed again", (_name, font) => {
    const list = listOf([PDFJS_OPS.setFont, ["A", 10]], show("abc"));
    const tables = tablesFrom(list, { A: font as DrawnFont | undefined });
    expect(tables.get("A")).toBeNull();
    addDrawnWidths(tables, glyphsByFont(list), () => plain);
    expect(tables.get("A")).toBeNull();
  });
});
