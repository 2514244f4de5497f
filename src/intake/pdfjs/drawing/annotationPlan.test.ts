import { describe, expect, it } from "vitest";
import { FAKE_OPS } from "../../fakePdfjs.testing";
import { planAnnotations, watchDrawing, type AnnotationLook } from "./annotationPlan";

const RECT = [10, 20, 50, 40];
const BLACK = [0, 0, 0];

const checkBox = (value: string, extra: Partial<AnnotationLook> = {}): AnnotationLook => ({
  id: "cb",
  annotationType: 20,
  rect: RECT,
  fieldType: "Btn",
  checkBox: true,
  fieldValue: value,
  exportValue: "Yes",
  borderColor: null,
  ...extra,
});

describe("which annotations the page's drawing left out are drawn, and which are named", () => {
  it.each<[string, AnnotationLook, object[], string[]]>([
    [
      "a ticked check box, framed in its own colour and width",
      checkBox("Yes", { borderColor: BLACK, borderStyle: { width: 2, style: 1 } }),
      [{ shape: "box", mark: "tick", border: { width: 2, color: BLACK, style: "solid" } }],
      [],
    ],
    [
      "a ticked check box without colours, in a plain frame",
      checkBox("Yes"),
      [{ shape: "box", mark: "tick", border: { width: 1, color: [118, 118, 118] } }],
      [],
    ],
    ["an unticked check box without colours: nothing to draw", checkBox("Off"), [], []],
    [
      "an unticked check box with a background",
      checkBox("Off", { backgroundColor: [200, 200, 200] }),
      [{ mark: null, fill: [200, 200, 200], border: null }],
      [],
    ],
    [
      "a check box whose value is another state than its own",
      checkBox("No", { borderColor: BLACK }),
      [{ mark: null }],
      [],
    ],
    [
      "a radio button whose state is known",
      {
        id: "r",
        annotationType: 20,
        rect: RECT,
        radioButton: true,
        fieldValue: "L",
        buttonValue: "L",
        backgroundColor: [255, 255, 0],
      },
      [{ shape: "circle", mark: "dot", fill: [255, 255, 0] }],
      [],
    ],
    [
      "a radio button of a chosen group, with no state of its own: the choice is named",
      { id: "r", annotationType: 20, rect: RECT, radioButton: true, fieldValue: "L" },
      [{ shape: "circle", mark: null, border: { color: [118, 118, 118] } }],
      ["field"],
    ],
    [
      "a radio button of a group with nothing chosen, without colours: nothing to draw",
      { id: "r", annotationType: 20, rect: RECT, radioButton: true, fieldValue: null },
      [],
      [],
    ],
    [
      "an empty text field with a dashed frame and a background",
      {
        id: "t",
        annotationType: 20,
        rect: RECT,
        fieldType: "Tx",
        fieldValue: "",
        borderColor: [0, 128, 0],
        backgroundColor: [240, 240, 255],
        borderStyle: { width: 1, style: 2, dashArray: [2, 1] },
      },
      [{ shape: "box", fill: [240, 240, 255], border: { style: "dashed", dash: [2, 1] } }],
      [],
    ],
    [
      "a text field whose value was not drawn, without colours: named, nothing drawn",
      { id: "t", annotationType: 20, rect: RECT, fieldType: "Tx", fieldValue: "Jane Doe" },
      [],
      ["field"],
    ],
    [
      "a list whose choices were not drawn",
      { id: "c", annotationType: 20, rect: RECT, fieldType: "Ch", fieldValue: ["", "Red"] },
      [],
      ["field"],
    ],
    [
      "a link with an underline border",
      {
        id: "l",
        annotationType: 2,
        rect: RECT,
        borderColor: [0, 0, 255],
        borderStyle: { width: 1, style: 5 },
      },
      [{ shape: "box", fill: null, border: { style: "underline", color: [0, 0, 255] } }],
      [],
    ],
    [
      "a link without a border, or without a colour",
      {
        id: "l",
        annotationType: 2,
        rect: RECT,
        borderColor: [0, 0, 255],
        borderStyle: { width: 0 },
      },
      [],
      [],
    ],
    [
      "a push button",
      { id: "p", annotationType: 20, rect: RECT, pushButton: true, fieldType: "Btn" },
      [],
      [],
    ],
    ["a square without appearance", { id: "s", annotationType: 5, rect: RECT }, [], []],
    ["an annotation with no area", { id: "s", annotationType: 5, rect: [10, 10, 10, 40] }, [], []],
  ])("%s", (_, look, drawings, undrawn) => {
    const plan = planAnnotations([look], new Set());
    expect(plan.drawings).toHaveLength(drawings.length);
    drawings.forEach((drawing, i) => expect(plan.drawings[i]).toMatchObject(drawing));
    expect(plan.undrawn).toEqual(undrawn);
  });

  it("leaves alone what the drawing drew, and names each kind once", () => {
    const note = (id: string): AnnotationLook => ({ id, annotationType: 1, name: "NoIcon" });
    const plan = planAnnotations(
      [checkBox("Yes"), note("n1"), note("n2"), { ...checkBox("Yes"), id: "cb2" }],
      new Set(["cb"]),
    );
    expect(plan.drawings).toHaveLength(1);
    expect(plan.undrawn).toEqual(["note"]);
  });

  it.each([
    [1, "solid"],
    [2, "dashed"],
    [3, "beveled"],
    [4, "inset"],
    [5, "underline"],
    [undefined, "solid"],
    [9, "solid"],
  ])("draws a link's border of style %s as %s", (style, drawn) => {
    const link: AnnotationLook = {
      id: "l",
      annotationType: 2,
      rect: RECT,
      borderColor: [0, 0, 255],
      borderStyle: { width: 2, style },
    };
    expect(planAnnotations([link], new Set()).drawings[0].border?.style).toBe(drawn);
  });

  it("puts the rectangle corners in order, whichever way the file gave them", () => {
    const plan = planAnnotations([checkBox("Yes", { rect: [50, 40, 10, 20] })], new Set());
    expect(plan.drawings[0].rect).toEqual([10, 20, 50, 40]);
  });
});

describe("which notes' icons are drawn in the page, and which are named", () => {
  const GREEN = [0, 204, 0];
  it.each<[string, AnnotationLook, object[], string[]]>([
    [
      "a comment in its own colour, kept upright as pdf.js keeps every text note",
      { id: "n", annotationType: 1, rect: RECT, name: "Comment", color: GREEN, noRotate: true },
      [{ rect: RECT, icon: "comment", color: GREEN, opacity: 1, upright: true }],
      [],
    ],
    [
      "a note without a colour, in yellow",
      { id: "n", annotationType: 1, rect: RECT, name: "Key" },
      [{ icon: "key", color: [255, 255, 0] }],
      [],
    ],
    [
      "a note naming an icon nobody knows, as the usual note",
      { id: "n", annotationType: 1, rect: RECT, name: "Smiley" },
      [{ icon: "note" }],
      [],
    ],
    [
      "a note that came with an appearance the drawing left out: named",
      { id: "n", annotationType: 1, rect: RECT, name: "NoIcon" },
      [],
      ["note"],
    ],
    [
      "a note without a rectangle: named",
      { id: "n", annotationType: 1, rect: null, name: "Comment" },
      [],
      ["note"],
    ],
    [
      "an attachment's paper clip, half transparent, turning with the page",
      { id: "f", annotationType: 17, rect: RECT, name: "Paperclip", fillAlpha: 0.5 },
      [{ icon: "paperclip", opacity: 0.5, upright: false }],
      [],
    ],
    [
      "an attachment without a name, as a push pin",
      { id: "f", annotationType: 17, rect: RECT },
      [{ icon: "pushpin" }],
      [],
    ],
    [
      "a wholly transparent attachment, which shows nothing anywhere",
      { id: "f", annotationType: 17, rect: RECT, fillAlpha: 0 },
      [],
      [],
    ],
    ["a hidden note", { id: "n", annotationType: 1, rect: RECT, annotationFlags: 0x02 }, [], []],
  ])("%s", (_, look, icons, undrawn) => {
    const plan = planAnnotations([look], new Set());
    expect(plan.icons).toHaveLength(icons.length);
    icons.forEach((icon, i) => expect(plan.icons[i]).toMatchObject(icon));
    expect(plan.drawings).toEqual([]);
    expect(plan.undrawn).toEqual(undrawn);
  });

  it("leaves a note drawn from its own appearance to the drawing, and draws one without", () => {
    const note = (hasAppearance: boolean): AnnotationLook => ({
      id: "n",
      annotationType: 1,
      rect: RECT,
      name: "Note",
      hasAppearance,
    });
    // The drawing opens an empty one for a note without an appearance too.
    expect(planAnnotations([note(true)], new Set(["n"]))).toEqual({
      drawings: [],
      icons: [],
      undrawn: [],
    });
    expect(planAnnotations([note(false)], new Set(["n"])).icons).toHaveLength(1);
  });
});

/** Feeds the operators through a watch as a render would, and asks it what was left out. */
function watched(ops: [number, unknown[]][], objects: Record<string, unknown>) {
  const watch = watchDrawing(FAKE_OPS);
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

const O = FAKE_OPS;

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
    const watch = watchDrawing(FAKE_OPS);
    const list = {
      fnArray: [O.beginAnnotation, O.showText, O.beginAnnotation],
      argsArray: [["12R", [0, 0, 1, 1]], [[]], ["7R", [0, 0, 1, 1]]],
    };
    expect(list.fnArray.map((_, i) => watch.see(i, list))).toEqual([true, true, true]);
    expect([...watch.drawnAnnotations]).toEqual(["12R", "7R"]);
  });
});
