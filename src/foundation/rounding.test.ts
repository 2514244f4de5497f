import { describe, expect, it } from "vitest";
import { roundHalfUp } from "./rounding";

describe("roundHalfUp", () => {
  it.each([
    [0, 0],
    [0.4, 0],
    [0.5, 1],
    [1.5, 2],
    [2.5, 3],
    [2.4999, 2],
    [0.49999999999999994, 0],
    [-0.5, 0],
    [-1.5, -1],
    [-2.5, -2],
    [-2.6, -3],
    [4503599627370497, 4503599627370497],
  ])("rounds %d to %d", (x, expected) => {
    expect(roundHalfUp(x)).toBe(expected);
  });

  it("never yields negative zero", () => {
    expect(Object.is(roundHalfUp(-0.2), 0)).toBe(true);
    expect(Object.is(roundHalfUp(-0), 0)).toBe(true);
  });
});
