import { describe, expect, it } from "vitest";
import { themeTones } from "./tones";

// The checks that matter here are the compiler's: `npx tsc --noEmit` fails if a line marked
// `@ts-expect-error` compiles, that is, if a dark theme could drift from the light one.
describe("a tone map", () => {
  it("holds the dark theme to exactly the light theme's tones", () => {
    // @ts-expect-error a tone the light theme does not name
    themeTones({ light: { bar: "a" }, dark: { bar: "b", badge: "c" } });
    // @ts-expect-error a tone the dark theme leaves out
    themeTones({ light: { bar: "a", badge: "b" }, dark: { bar: "c" } });
    const tones = themeTones({ light: { bar: "bg-white" }, dark: { bar: "bg-black" } });
    expect(tones.dark.bar).toBe("bg-black");
  });
});
