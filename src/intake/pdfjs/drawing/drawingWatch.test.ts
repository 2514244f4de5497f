import { describe, expect, it } from "vitest";
import { PDFJS_OPS } from "../libraryCodes";
import { watchDrawing } from "./drawingWatch";

/** Feeds the operators through a watch as a render would, and asks it what was left out. */
function watched(ops: [number, unknown[]][], objects: Record<string, unknown>) {
  const watch = watchDrawing(PDFJS_OPS);
  const list = { fnArray: ops.map(([fn]) => fn), argsArray: ops.map(([, args]) => args) };
  // The canvas asks again for an operator it paused at.
  list.fnArray.forEach((_, i) => {
    watch.see(i, list);
    if (i === 1) watch.see(i, list);
  });
  const pool = new Map(Object.entries(objects));
  const objs = { has: (id: string) => pool.has(id), get: (id: string) => pool.get(id) };
  return { watch, shortfalls: watch.shortfalls(objs, objs) };
}

const O = PDFJS_OPS;

/** A glyph of a Type3 font, as a text operator carries it: by its procedure's name. */
const glyph = (name: string) => ({ operatorListId: name, width: 1000 });

/** A glyph procedure that shows `glyphs` in `font`. */
const innerText = (font: string, glyphs: unknown[] = []) => ({
  fnArray: [O.setFont, O.showText],
  argsArray: [[font, 800], [glyphs]],
});

/** A Type3 font as the canvas receives it: its glyphs' procedures by name. */
const type3 = (
  procedures: Record<string, { fnArray: number[]; argsArray: unknown[] } | never[]>,
) => ({
  charProcOperatorList: new Map(
    Object.entries(procedures).map(([name, list]) => [
      name,
      Array.isArray(list) ? { fnArray: [], argsArray: [] } : list,
    ]),
  ),
});

describe("what a drawing's operators and objects say it left out", () => {
  it.each<[string, [number, unknown[]][], Record<string, unknown>, string[]]>([
    [
      "a page drawn whole",
      [
        [O.setFont, ["g_d0_f1", 12]],
        [O.showText, [[]]],
        [O.paintImageXObject, ["img_p0_1", 10, 10]],
        [O.shadingFill, ["pattern_p0_1"]],
      ],
      { g_d0_f1: { loadedName: "g_d0_f1" }, img_p0_1: { width: 10 }, pattern_p0_1: ["Mesh"] },
      [],
    ],
    [
      "a picture that could not be decoded, page-own or shared",
      [
        [O.paintImageXObject, ["img_p0_1"]],
        [O.paintImageXObjectRepeat, ["g_d0_img_p0_2"]],
      ],
      { img_p0_1: { width: 1 }, g_d0_img_p0_2: null },
      ["image"],
    ],
    [
      "a shading painted as a placeholder, filled or as a pattern colour",
      [[O.setFillColorN, ["Shading", "pattern_p0_2", null]]],
      { pattern_p0_2: ["Dummy"] },
      ["shading"],
    ],
    [
      "text in a font that arrived as its error",
      [
        [O.setFont, ["g_font_error", 12]],
        [O.showSpacedText, [[]]],
      ],
      { g_font_error: 'Font "F9" is not available.' },
      ["font"],
    ],
    [
      "a failed font that shows no text",
      [
        [O.setFont, ["g_font_error", 12]],
        [O.setFont, ["g_d0_f1", 12]],
        [O.showText, [[]]],
      ],
      { g_font_error: "broken", g_d0_f1: { loadedName: "g_d0_f1" } },
      [],
    ],
    [
      "text in a failed font inside a Type3 glyph that was shown",
      [
        [O.setFont, ["g_d0_f3", 40]],
        [O.showText, [[glyph("a"), glyph("b")]]],
      ],
      { g_d0_f3: type3({ a: [], b: innerText("g_font_error") }), g_font_error: "broken" },
      ["font"],
    ],
    [
      "a failed font in a Type3 glyph that was not shown, or in a glyph drawn whole",
      [
        [O.setFont, ["g_d0_f3", 40]],
        [O.showSpacedText, [[glyph("a"), -200, glyph("a")]]],
      ],
      {
        g_d0_f3: type3({ a: innerText("g_d0_f1"), b: innerText("g_font_error") }),
        g_d0_f1: { loadedName: "g_d0_f1" },
        g_font_error: "broken",
      },
      [],
    ],
    [
      "a failed font two Type3 fonts deep",
      [
        [O.setFont, ["g_d0_f3", 40]],
        [O.showText, [[glyph("a")]]],
      ],
      {
        g_d0_f3: type3({ a: innerText("g_d0_f4", [glyph("x")]) }),
        g_d0_f4: type3({ x: innerText("g_font_error") }),
        g_font_error: "broken",
      },
      ["font"],
    ],
    [
      "Type3 glyphs that show each other in a ring are read once",
      [
        [O.setFont, ["g_d0_f3", 40]],
        [O.showText, [[glyph("a")]]],
      ],
      {
        g_d0_f3: type3({ a: innerText("g_d0_f4", [glyph("x")]) }),
        g_d0_f4: type3({ x: innerText("g_d0_f3", [glyph("a")]) }),
      },
      [],
    ],
    [
      "an object that never arrived is not taken for a failure",
      [[O.paintImageXObject, ["img_p0_9"]]],
      {},
      [],
    ],
    [
      "everything at once, in a fixed order",
      [
        [O.setFont, ["g_font_error", 12]],
        [O.nextLineShowText, [[]]],
        [O.shadingFill, ["pattern_p0_1"]],
        [O.paintImageXObject, ["img_p0_1"]],
      ],
      { g_font_error: "broken", pattern_p0_1: ["Dummy"], img_p0_1: null },
      ["image", "shading", "font"],
    ],
  ])("%s", (_, ops, objects, expected) => {
    expect(watched(ops, objects).shortfalls).toEqual(expected);
  });

  it("collects the annotations the drawing drew and lets every operator through", () => {
    const watch = watchDrawing(PDFJS_OPS);
    const list = {
      fnArray: [O.beginAnnotation, O.showText, O.beginAnnotation],
      argsArray: [["12R", [0, 0, 1, 1]], [[]], ["7R", [0, 0, 1, 1]]],
    };
    expect(list.fnArray.map((_, i) => watch.see(i, list))).toEqual([true, true, true]);
    expect([...watch.drawnAnnotations]).toEqual(["12R", "7R"]);
  });
});
