import { describe, expect, it } from "vitest";
import type { UndrawnPart } from "../../intake/types";
import { undrawnNames, undrawnPageNotice } from "./undrawnNotice";

describe("how what a page's drawing left out is named", () => {
  it.each<[UndrawnPart[], string]>([
    [["image"], "a picture"],
    [["font", "shading"], "a shaded area and text in a font that did not load"],
    [["note", "field", "image", "image"], "a picture, a form field's value and a note's icon"],
  ])("%j reads %j", (parts, names) => {
    expect(undrawnNames(parts)).toBe(names);
  });

  it("says nothing over a page drawn whole, and tells to compare over one that is not", () => {
    expect(undrawnPageNotice([])).toBeNull();
    expect(undrawnPageNotice(undefined)).toBeNull();
    expect(undrawnPageNotice(["shading"])).toBe(
      "Not drawn here: a shaded area. The burned copy differs on this page; compare it with the original before sharing.",
    );
  });
});
