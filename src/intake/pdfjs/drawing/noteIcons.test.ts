import { describe, expect, it } from "vitest";
import { ICON_SHAPES, iconMatrix, noteIconOf, type NoteIcon } from "./noteIcons";

describe("which icon a note names", () => {
  it.each<[unknown, boolean, string | null]>([
    ["Comment", false, "comment"],
    ["NEWPARAGRAPH", false, "newparagraph"],
    ["Insert", false, "insert"],
    ["Smiley", false, "note"],
    [undefined, false, "note"],
    ["NoIcon", false, null],
    ["Paperclip", true, "paperclip"],
    ["Tag", true, "tag"],
    ["Comment", true, "pushpin"],
    [undefined, true, "pushpin"],
  ])("%s (an attachment: %s) is drawn as %s", (name, attachment, icon) => {
    expect(noteIconOf(name, attachment)).toBe(icon);
  });

  it("has a drawing for every icon it can name", () => {
    for (const shape of Object.values(ICON_SHAPES)) {
      expect(shape.body ?? shape.line).toMatch(/^M[\d.]+ [\d.]+/);
    }
  });
});

/** Where `matrix` puts the point (x, y). */
const apply = ([a, b, c, d, e, f]: readonly number[], [x, y]: number[]) => [
  a * x + c * y + e,
  b * x + d * y + f,
];

const icon = (upright: boolean): NoteIcon => ({
  rect: [100, 500, 122, 522],
  icon: "note",
  color: [255, 255, 0],
  opacity: 1,
  upright,
});

describe("where a note's icon goes on the drawn page", () => {
  // Viewports at scale 2 of a letter page (612 by 792 points), upright and turned a quarter.
  const UPRIGHT = [2, 0, 0, -2, 0, 1584];
  const TURNED = [0, 2, 2, 0, 0, 0];

  it.each<[string, number[], boolean, number[][]]>([
    [
      "an upright page: the box over the rectangle, its top at the rectangle's top",
      UPRIGHT,
      true,
      [
        [200, 1584 - 1044],
        [244, 1584 - 1000],
      ],
    ],
    [
      "the same for an icon that turns, on an upright page",
      UPRIGHT,
      false,
      [
        [200, 1584 - 1044],
        [244, 1584 - 1000],
      ],
    ],
    [
      "a turned page, an upright icon: hanging level from the rectangle's upper-left corner",
      TURNED,
      true,
      [
        [1044, 200],
        [1088, 244],
      ],
    ],
    [
      "a turned page, an icon that turns with it",
      TURNED,
      false,
      [
        [1044, 200],
        [1000, 244],
      ],
    ],
  ])("%s", (_, transform, upright, [topLeft, bottomRight]) => {
    const matrix = iconMatrix(transform, icon(upright));
    apply(matrix, [0, 0]).forEach((v, i) => expect(v).toBeCloseTo(topLeft[i]));
    apply(matrix, [20, 20]).forEach((v, i) => expect(v).toBeCloseTo(bottomRight[i]));
  });
});
