import { describe, expect, it } from "vitest";
import { colorInputValue, colorPopoverPosition, isCompleteOpaqueHex } from "./popover";

describe("placing the colour popover", () => {
  it.each([
    [{ left: 300, bottom: 100 }, 1280, { top: 108, left: 300 }],
    [{ left: 1200, bottom: 60 }, 1280, { top: 68, left: 1060 }],
    [{ left: 4, bottom: 60 }, 1280, { top: 68, left: 12 }],
    [{ left: 100, bottom: 60 }, 200, { top: 68, left: 12 }],
  ])("under a button at %o in a %i px window: %o", (button, width, expected) => {
    expect(colorPopoverPosition(button, width)).toEqual(expected);
  });
});

describe("the colour text field", () => {
  it.each([
    ["#abc", true],
    ["#0F172A", true],
    ["#47", false],
    ["#0008", false],
    ["#0f172a80", false],
    ["0f172a", false],
    ["", false],
    ["red", false],
    ["#ggg", false],
  ])("%s is committed: %s", (text, committed) => {
    expect(isCompleteOpaqueHex(text)).toBe(committed);
  });

  it.each([
    ["#0F172A", "#0f172a"],
    ["#abc", "#aabbcc"],
    ["#47", "#000000"],
  ])("the colour input shows %s as %s", (color, shown) => {
    expect(colorInputValue(color)).toBe(shown);
  });
});
