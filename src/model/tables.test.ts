import { describe, expect, it } from "vitest";
import { nextStyle, REDACTION_STYLES, styleForKey } from "./redactionStyles";
import { toolForKey, TOOLS } from "./tools";

describe("the style table", () => {
  it("cycles blackout → whiteout → blur → blackout; custom and mosaic go to blackout", () => {
    expect(REDACTION_STYLES.map((style) => [style.id, nextStyle(style.id)])).toEqual([
      ["blackout", "whiteout"],
      ["whiteout", "blur"],
      ["custom", "blackout"],
      ["blur", "blackout"],
      ["mosaic", "blackout"],
    ]);
  });

  it.each([
    ["1", "blackout"],
    ["2", "whiteout"],
    ["3", "custom"],
    ["4", "blur"],
    ["5", null],
    ["!", null],
  ])("key %s chooses %s; no key chooses mosaic", (key, style) => {
    expect(styleForKey(key)).toBe(style);
  });

  it("has one row per style, each with its own key", () => {
    const keys = REDACTION_STYLES.map((style) => style.key).filter((key) => key !== null);
    expect(new Set(keys).size).toBe(keys.length);
    expect(new Set(REDACTION_STYLES.map((style) => style.id)).size).toBe(REDACTION_STYLES.length);
  });
});

describe("the tool table", () => {
  it.each([
    ["v", "select"],
    ["S", "select"],
    ["d", "draw"],
    ["D", "draw"],
    [" ", "pan"],
    ["p", null],
  ])("key %j gives %s", (key, tool) => {
    expect(toolForKey(key)?.id ?? null).toBe(tool);
  });

  it("every key a title names in brackets is a key of that tool", () => {
    const named = { V: "v", D: "d", Space: " " } as Record<string, string>;
    for (const tool of TOOLS) {
      const hint = /\(([^)]+)\)/.exec(tool.title)?.[1];
      expect(hint, tool.id).toBeDefined();
      expect(tool.keys as readonly string[], tool.id).toContain(named[hint!]);
    }
  });
});
