import { describe, expect, it } from "vitest";
import { halvingSizes, photoRasterSize } from "./smoothScale";

const list = (sizes: { width: number; height: number }[]) =>
  sizes.map((s) => `${s.width}x${s.height}`).join(" ");

describe("scaling a photo down smoothly", () => {
  it.each([
    { name: "no more than half: one draw", from: [1400, 933], to: [700, 467], steps: "700x467" },
    {
      name: "a little under half: one halving",
      from: [1400, 933],
      to: [650, 433],
      steps: "700x467 650x433",
    },
    {
      name: "a camera photo to its display",
      from: [6000, 4000],
      to: [620, 413],
      steps: "3000x2000 1500x1000 750x500 620x413",
    },
    { name: "enlarging: one draw", from: [300, 200], to: [600, 400], steps: "600x400" },
    {
      name: "a tall strip keeps its target width",
      from: [10, 4000],
      to: [8, 500],
      steps: "8x2000 8x1000 8x500",
    },
  ])("$name", ({ from, to, steps }) => {
    expect(
      list(halvingSizes({ width: from[0], height: from[1] }, { width: to[0], height: to[1] })),
    ).toBe(steps);
  });

  it("draws the raster at the device pixels on display, never above the page size", () => {
    const page = { width: 960, height: 720 };
    expect(photoRasterSize(page, 0.69, 1)).toEqual({ width: 662, height: 497 });
    expect(photoRasterSize(page, 0.69, 2)).toEqual(page);
    expect(photoRasterSize(page, 2.5, 1)).toEqual(page);
    expect(photoRasterSize(page, 0.15, 0)).toEqual({ width: 144, height: 108 });
  });
});
