import { describe, expect, it } from "vitest";
import { fallbackGeometry, shadesOf, type Point } from "./fallbackDrawing";
import type { Rgb } from "../types";
import type { FallbackBorder, FallbackDrawing } from "./annotationPlan";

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

/** Whether `point` lies inside the polygon `points` (even-odd rule). */
function inside([px, py]: Point, points: readonly Point[]): boolean {
  let within = false;
  points.forEach(([x1, y1], i) => {
    const [x2, y2] = points[(i + 1) % points.length];
    if (y1 > py !== y2 > py && px < ((x2 - x1) * (py - y1)) / (y2 - y1) + x1) within = !within;
  });
  return within;
}

describe("a raised or pressed-in border, in two shades of its colour", () => {
  const BLUE: Rgb = [0, 0, 255];
  const [LIGHTER, DARKER]: Rgb[] = [
    [128, 128, 255],
    [0, 0, 128],
  ];

  it.each<[FallbackBorder["style"], Rgb, Rgb]>([
    ["beveled", LIGHTER, DARKER],
    ["inset", DARKER, LIGHTER],
  ])(
    "%s: the upper and left sides in one shade, the lower and right in the other",
    (style, upperLeft, lowerRight) => {
      // The box spans x 100..140 and y 200..220 with y upwards: its top is at y 220.
      const shape = fallbackGeometry(drawing({ border: { ...border(2, style), color: BLUE } }));
      expect(shape.stroke).toBeNull();
      const [first, second] = shape.bevel!.halves;
      if (first.kind !== "band" || second.kind !== "band") throw new Error("a box has bands");
      expect([first.color, second.color]).toEqual([upperLeft, lowerRight]);
      const [top, left, bottom, right, middle]: Point[] = [
        [120, 219],
        [101, 210],
        [120, 201],
        [139, 210],
        [120, 210],
      ];
      for (const point of [top, left]) {
        expect(inside(point, first.points), `${point}`).toBe(true);
        expect(inside(point, second.points), `${point}`).toBe(false);
      }
      for (const point of [bottom, right]) {
        expect(inside(point, second.points), `${point}`).toBe(true);
        expect(inside(point, first.points), `${point}`).toBe(false);
      }
      // The bands are the border's width and leave the inside alone.
      expect(inside(middle, first.points) || inside(middle, second.points)).toBe(false);
      expect(inside([120, 217.5], first.points)).toBe(false);
    },
  );

  it("splits a radio button's ring on the diagonal, its upper-left arc lit when raised", () => {
    const shape = fallbackGeometry(
      drawing({
        rect: [0, 0, 20, 20],
        shape: "circle",
        border: { ...border(2, "beveled"), color: BLUE },
      }),
    );
    const [upper, lower] = shape.bevel!.halves;
    expect(upper).toMatchObject({ kind: "arc", cx: 10, cy: 10, r: 9, color: LIGHTER });
    expect(lower).toMatchObject({ kind: "arc", color: DARKER });
    if (upper.kind !== "arc" || lower.kind !== "arc") throw new Error("a circle has arcs");
    // Angles run anticlockwise from the right with y upwards: 90° is the top, 180° the left.
    for (const angle of [Math.PI / 2, Math.PI]) {
      expect(angle).toBeGreaterThan(upper.from);
      expect(angle).toBeLessThan(upper.to);
    }
    expect([lower.from, lower.to]).toEqual([upper.to, upper.from + 2 * Math.PI]);
  });

  it("keeps two shades apart for black and white too", () => {
    expect(shadesOf([0, 0, 0])).toEqual({ lighter: [128, 128, 128], darker: [0, 0, 0] });
    expect(shadesOf([255, 255, 255])).toEqual({
      lighter: [255, 255, 255],
      darker: [128, 128, 128],
    });
  });
});
