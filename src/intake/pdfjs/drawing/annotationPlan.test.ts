import { describe, expect, it } from "vitest";
import { planAnnotations, type AnnotationLook } from "./annotationPlan";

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
