import { describe, expect, it } from "vitest";
import { fallbackGeometry } from "./fallbackDrawing";
import type { FallbackBorder, FallbackDrawing } from "./undrawn";

const border = (width: number, style: FallbackBorder["style"] = "solid"): FallbackBorder => ({
  width,
  color: [0, 0, 0],
  style,
  dash: [],
});

const drawing = (over: Partial<FallbackDrawing>): FallbackDrawing => ({
  rect: [100, 200, 140, 220],
  shape: "box",
  fill: null,
  border: null,
  mark: null,
  ...over,
});

describe("where a widget's or link's frame and mark go, in page space", () => {
  it("keeps the border's line inside the rectangle, half its width in", () => {
    const shape = fallbackGeometry(drawing({ border: border(2) }));
    expect(shape.fill).toEqual({ kind: "box", x: 100, y: 200, w: 40, h: 20 });
    expect(shape.stroke).toEqual({
      line: { kind: "box", x: 101, y: 201, w: 38, h: 18 },
      width: 2,
    });
  });

  it("draws an underline on the lower edge only (y grows upwards on the page)", () => {
    const shape = fallbackGeometry(drawing({ border: border(2, "underline") }));
    expect(shape.stroke?.line).toEqual({ kind: "edge", from: [100, 201], to: [140, 201] });
  });

  it("never lets a border grow past the middle of a thin rectangle", () => {
    const shape = fallbackGeometry(drawing({ rect: [0, 0, 40, 4], border: border(10) }));
    expect(shape.stroke?.width).toBe(2);
  });

  it("draws no line for a border of width 0 or for none", () => {
    expect(fallbackGeometry(drawing({ border: border(0) })).stroke).toBeNull();
    expect(fallbackGeometry(drawing({})).stroke).toBeNull();
  });

  it("ticks inside the square at the centre of a wide box, down to the heel and up", () => {
    const { tick } = fallbackGeometry(drawing({ mark: "tick" }));
    // The square is 20 points a side, from x 110 to 130.
    expect(tick!.width).toBeCloseTo(2.4);
    for (const [x, y] of tick!.points) {
      expect(x).toBeGreaterThan(110);
      expect(x).toBeLessThan(130);
      expect(y).toBeGreaterThan(200);
      expect(y).toBeLessThan(220);
    }
    const [start, heel, end] = tick!.points;
    expect(heel[1]).toBeLessThan(start[1]);
    expect(end[1]).toBeGreaterThan(start[1]);
    expect(end[0]).toBeGreaterThan(heel[0]);
  });

  it("rings a radio button inside its rectangle and dots it when chosen", () => {
    const shape = fallbackGeometry(
      drawing({ rect: [0, 0, 30, 20], shape: "circle", border: border(2), mark: "dot" }),
    );
    expect(shape.fill).toEqual({ kind: "circle", cx: 15, cy: 10, r: 10 });
    expect(shape.stroke?.line).toEqual({ kind: "circle", cx: 15, cy: 10, r: 9 });
    expect(shape.dot).toEqual({ kind: "circle", cx: 15, cy: 10, r: 5 });
    expect(shape.tick).toBeNull();
  });
});
