import { describe, expect, it } from "vitest";
import {
  finishedZone,
  gestureRect,
  moveRect,
  pointInPage,
  resizeRect,
  rotateBy45,
  snapRotation,
  zoneRect,
  type ResizeHandleType,
} from "./gestures";

describe("rotation snapping", () => {
  it.each([
    [359.6, 0],
    [-2, 0],
    [357, 0],
    [356, 356],
    [3, 0],
    [4, 4],
    [41, 41],
    [42, 45],
    [48, 45],
    [49, 49],
    [-0.4, 0],
    [720 + 92.5, 90],
    [-135.2, 225],
    [181.5, 180],
    [200.5, 201],
  ])("%s° becomes %s°", (angle, expected) => {
    expect(snapRotation(angle)).toBe(expected);
  });

  it.each([
    [330, 15],
    [315, 0],
    [undefined, 45],
  ])("+45 from %s gives %s without snapping", (from, expected) => {
    expect(rotateBy45(from)).toBe(expected);
  });

  it("turns by the pointer's angle about the centre, from the press", () => {
    const gesture = {
      kind: "rotate",
      centre: { x: 100, y: 100 },
      initialAngle: -90,
      startRotation: 10,
    } as const;
    const box = { x: 5, y: 6, w: 7, h: 8, rotation: 10 };
    // From straight above the centre to straight right of it is +90°.
    expect(gestureRect(gesture, { x: 150, y: 100 }, 500, 500, box)).toEqual({
      ...box,
      rotation: 100,
    });
    expect(gestureRect(gesture, { x: 100, y: 150 }, 500, 500, box)?.rotation).toBe(190);
  });
});

describe("moving a box", () => {
  const start = { x: 60, y: 10, w: 30, h: 5, rotation: 90 };
  it.each([
    { name: "clamps at the right edge", dx: 20, dy: 0, x: 70, y: 10 },
    { name: "clamps at the top", dx: -5, dy: -50, x: 55, y: 0 },
    { name: "clamps at the bottom", dx: 0, dy: 200, x: 60, y: 95 },
    { name: "clamps at the left", dx: -90, dy: 1, x: 0, y: 11 },
  ])("$name", ({ dx, dy, x, y }) => {
    expect(moveRect(start, dx, dy)).toEqual({ x, y, w: 30, h: 5, rotation: 90 });
  });

  it("converts pixels to percent of the page from the press", () => {
    const gesture = { kind: "move", press: { x: 10, y: 10 }, start } as const;
    expect(gestureRect(gesture, { x: 60, y: 30 }, 1000, 400, start)).toMatchObject({
      x: 65,
      y: 15,
    });
    expect(gestureRect(gesture, { x: 60, y: 30 }, 0, 400, start)).toBeNull();
  });
});

describe("resizing a box", () => {
  it.each<
    [
      string,
      ResizeHandleType,
      { x: number; y: number; w: number; h: number },
      number,
      number,
      object,
    ]
  >([
    ["w by +25 stops at 1 %", "w", { x: 10, y: 10, w: 20, h: 10 }, 25, 0, { x: 29, w: 1 }],
    ["w by −15 stops at the edge", "w", { x: 10, y: 10, w: 20, h: 10 }, -15, 0, { x: 0, w: 30 }],
    ["e by +30 stops at the edge", "e", { x: 80, y: 10, w: 10, h: 10 }, 30, 0, { x: 80, w: 20 }],
    ["e by −30 keeps 1 %", "e", { x: 80, y: 10, w: 10, h: 10 }, -30, 0, { x: 80, w: 1 }],
    ["n by +20 keeps 1 %", "n", { x: 10, y: 10, w: 20, h: 10 }, 0, 20, { y: 19, h: 1 }],
    ["n by −30 stops at the top", "n", { x: 10, y: 10, w: 20, h: 10 }, 0, -30, { y: 0, h: 20 }],
    [
      "s by +100 stops at the bottom",
      "s",
      { x: 10, y: 70, w: 20, h: 10 },
      0,
      100,
      { y: 70, h: 30 },
    ],
    ["s by −50 keeps 1 %", "s", { x: 10, y: 70, w: 20, h: 10 }, 0, -50, { y: 70, h: 1 }],
    [
      "se moves both far edges",
      "se",
      { x: 10, y: 10, w: 20, h: 10 },
      5,
      5,
      { x: 10, y: 10, w: 25, h: 15 },
    ],
    [
      "nw moves both near edges",
      "nw",
      { x: 10, y: 10, w: 20, h: 10 },
      5,
      5,
      { x: 15, y: 15, w: 15, h: 5 },
    ],
    [
      "ne moves the right and top edges",
      "ne",
      { x: 10, y: 10, w: 20, h: 10 },
      5,
      -5,
      { x: 10, y: 5, w: 25, h: 15 },
    ],
  ])("%s", (_name, handle, start, dx, dy, expected) => {
    expect(resizeRect(start, handle, dx, dy)).toMatchObject(expected);
  });

  it("works along the page's axes even for a turned box", () => {
    const start = { x: 10, y: 10, w: 20, h: 10, rotation: 90 };
    expect(resizeRect(start, "e", 10, 0)).toEqual({ ...start, w: 30 });
    expect(resizeRect(start, "e", 0, 10)).toEqual(start);
  });
});

describe("drawing a zone", () => {
  const rect = { left: 100, top: 50, width: 200, height: 400 };
  it("measures in percent of the page and clamps to it", () => {
    expect(pointInPage({ x: 150, y: 250 }, rect)).toEqual({ x: 25, y: 50 });
    expect(pointInPage({ x: 0, y: 900 }, rect)).toEqual({ x: 0, y: 100 });
  });

  it("spans the press and the pointer in any direction", () => {
    expect(zoneRect({ x: 30, y: 40 }, { x: 10, y: 45 })).toEqual({ x: 10, y: 40, w: 20, h: 5 });
  });

  it.each([
    [{ x: 10, y: 10, w: 1, h: 5 }, null],
    [{ x: 10, y: 10, w: 5, h: 1 }, null],
    [
      { x: 10, y: 10, w: 1.01, h: 1.01 },
      { x: 10, y: 10, w: 1.01, h: 1.01 },
    ],
    [
      { x: 90, y: 95, w: 20, h: 10 },
      { x: 90, y: 95, w: 10, h: 5 },
    ],
  ])("a zone %o is added as %o", (zone, expected) => {
    expect(finishedZone(zone)).toEqual(expected);
  });
});
