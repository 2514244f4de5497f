import { describe, expect, it } from "vitest";
import { clampRenderScale } from "./pageDraw";

describe("render scale", () => {
  it.each([
    [595, 842, 2, 2],
    [2384, 3370, 2, 4096 / 3370],
    [3000, 3000, 2, 4 / 3],
    [595, 842, 0, 2],
    [595, 842, -1, 2],
    [595, 842, undefined, 2],
    [595, 842, Number.NaN, 2],
    [100, 100, 5, 5],
    [10000, 100, 2, 0.4096],
  ])("%d × %d pt asked for %s renders at %d", (width, height, requested, expected) => {
    expect(clampRenderScale(width, height, requested)).toBeCloseTo(expected, 12);
  });

  it.each([
    [595, 842],
    [2384, 3370],
    [3000, 3000],
    [14400, 14400],
    [200, 14400],
  ])("keeps a %d × %d pt page within 4096 px a side and 16,000,000 px", (width, height) => {
    const scale = clampRenderScale(width, height, 2);
    const [w, h] = [Math.round(width * scale), Math.round(height * scale)];
    expect(Math.max(w, h)).toBeLessThanOrEqual(4096);
    expect(w * h).toBeLessThanOrEqual(16_000_000);
  });
});
