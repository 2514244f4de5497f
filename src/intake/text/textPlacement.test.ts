import { describe, expect, it } from "vitest";
import { placeGlyphs, placeRect, type Matrix, type PageView } from "./textPlacement";

// A 600 × 800 pt page, as pdf.js's viewport shows it at scale 1 for each turn of the page.
const W = 600;
const H = 800;
const TURNS: Record<number, PageView> = {
  0: { transform: [1, 0, 0, -1, 0, H], width: W, height: H },
  90: { transform: [0, 1, 1, 0, 0, 0], width: H, height: W },
  180: { transform: [-1, 0, 0, 1, W, 0], width: W, height: H },
  270: { transform: [0, -1, -1, 0, H, W], width: H, height: W },
};

/** Size 10 text turned counter-clockwise by `degrees` in page space, starting at (x, y). */
function textMatrix(degrees: number, x: number, y: number, size = 10, skew = 0): Matrix {
  const r = (degrees * Math.PI) / 180;
  const [cos, sin] = [Math.cos(r), Math.sin(r)];
  // the up column leans by `skew` (an oblique font) before the turn
  const [upX, upY] = [Math.tan(skew), 1];
  return [
    size * cos,
    size * sin,
    size * (upX * cos - upY * sin),
    size * (upX * sin + upY * cos),
    x,
    y,
  ];
}

const pct = (rect: { leftPct: number; topPct: number; widthPct: number; heightPct: number }) => [
  rect.leftPct,
  rect.topPct,
  rect.widthPct,
  rect.heightPct,
];

describe("the box of a text item on the page as displayed", () => {
  // [case, turn of the page, text transform, advance, [left, top, right, bottom] in points]
  const cases: [string, number, Matrix, number, [number, number, number, number]][] = [
    ["upright text on an upright page", 0, textMatrix(0, 100, 700), 100, [100, 90.8, 200, 102.5]],
    [
      "upright text on a page turned 90°",
      90,
      textMatrix(0, 100, 700),
      100,
      [697.5, 100, 709.2, 200],
    ],
    [
      "upright text on a page turned 180°",
      180,
      textMatrix(0, 100, 700),
      100,
      [400, 697.5, 500, 709.2],
    ],
    [
      "upright text on a page turned 270°",
      270,
      textMatrix(0, 100, 700),
      100,
      [90.8, 400, 102.5, 500],
    ],
    ["text turned 90° on an upright page", 0, textMatrix(90, 100, 700), 100, [90.8, 0, 102.5, 100]],
    [
      "text turned 90° on a page turned 90°",
      90,
      textMatrix(90, 100, 700),
      100,
      [700, 90.8, 800, 102.5],
    ],
    [
      "text turned 180° on an upright page",
      0,
      textMatrix(180, 300, 400),
      100,
      [200, 397.5, 300, 409.2],
    ],
    [
      "text turned 30° on an upright page",
      0,
      textMatrix(30, 100, 400),
      100,
      [
        100 - 9.2 * Math.sin(Math.PI / 6),
        H - (400 + 100 * Math.sin(Math.PI / 6) + 9.2 * Math.cos(Math.PI / 6)),
        100 + 100 * Math.cos(Math.PI / 6) + 2.5 * Math.sin(Math.PI / 6),
        H - (400 - 2.5 * Math.cos(Math.PI / 6)),
      ],
    ],
    ["text of size 24", 0, textMatrix(0, 50, 500, 24), 60, [50, 300 - 22.08, 110, 306]],
  ];

  it.each(cases)("covers %s", (_case, turn, transform, advance, [left, top, right, bottom]) => {
    const view = TURNS[turn];
    const placed = placeGlyphs({ transform, advance, length: 10 }, view);
    const expected = [
      (left / view.width) * 100,
      (top / view.height) * 100,
      ((right - left) / view.width) * 100,
      ((bottom - top) / view.height) * 100,
    ];
    pct(placed).forEach((value, i) => expect(value).toBeCloseTo(expected[i], 9));
  });

  it("is exactly the baseline, the advance and the size band for upright text on an upright page", () => {
    const placed = placeGlyphs(
      { transform: [10, 0, 0, 10, 60, 700], advance: 120, length: 7 },
      TURNS[0],
    );
    expect(pct(placed)).toEqual([
      (60 / W) * 100,
      ((100 - 0.92 * 10) / H) * 100,
      (120 / W) * 100,
      ((10 * (0.92 + 0.25)) / H) * 100,
    ]);
  });

  it("places vertical writing downwards from its origin, half a font width either side", () => {
    const placed = placeGlyphs(
      { transform: [10, 0, 0, 10, 300, 700], advance: 50, length: 5, vertical: true },
      TURNS[0],
    );
    const expected = [(295 / W) * 100, (100 / H) * 100, (10 / W) * 100, (50 / H) * 100];
    pct(placed).forEach((value, i) => expect(value).toBeCloseTo(expected[i], 9));
    expect(placed.line.dx).toBeCloseTo(0, 12);
    expect(placed.line.dy).toBeCloseTo(1, 12);
  });

  // Every turn × text angle × size × slant: the box is the upright bounds of the glyph band's
  // four corners mapped onto the displayed page.
  const grid = [0, 90, 180, 270].flatMap((turn) =>
    [0, 15, 30, 45, 90, 135, 180, 225, 270, 333].flatMap((angle) =>
      [6, 11, 30].flatMap((size) => [0, 0.2].map((skew) => [turn, angle, size, skew] as const)),
    ),
  );
  it.each(grid)(
    "bounds the ink on a page turned %d° of text at %d°, size %d, slant %d",
    (turn, angle, size, skew) => {
      const view = TURNS[turn];
      const transform = textMatrix(angle, 250, 420, size, skew);
      const advance = 80;
      const [a, b, c, d, e, f] = transform;
      const along = [(a / size) * advance, (b / size) * advance];
      const m = view.transform;
      const corners = [0, 1].flatMap((t) =>
        [-0.25, 0.92].map((k) => {
          const x = e + t * along[0] + k * c;
          const y = f + t * along[1] + k * d;
          return [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];
        }),
      );
      const xs = corners.map(([x]) => x);
      const ys = corners.map(([, y]) => y);
      const placed = placeGlyphs({ transform, advance, length: 8 }, view);
      const expected = [
        (Math.min(...xs) / view.width) * 100,
        (Math.min(...ys) / view.height) * 100,
        ((Math.max(...xs) - Math.min(...xs)) / view.width) * 100,
        ((Math.max(...ys) - Math.min(...ys)) / view.height) * 100,
      ];
      pct(placed).forEach((value, i) => expect(value).toBeCloseTo(expected[i], 9));
    },
  );

  it("gives the writing direction on the displayed page", () => {
    const down = placeGlyphs(
      { transform: textMatrix(0, 100, 700), advance: 50, length: 5 },
      TURNS[90],
    );
    expect(down.line.dx).toBeCloseTo(0, 12);
    expect(down.line.dy).toBeCloseTo(1, 12);
    expect([down.line.x, down.line.y, down.line.advance, down.line.size]).toEqual([
      700, 100, 50, 10,
    ]);
    const up = placeGlyphs(
      { transform: textMatrix(90, 100, 700), advance: 50, length: 5 },
      TURNS[0],
    );
    expect(up.line.dx).toBeCloseTo(0, 12);
    expect(up.line.dy).toBeCloseTo(-1, 12);
  });
});

describe("the box of a form widget on the page as displayed", () => {
  it.each([
    [0, [100 / 6, 21.25, 200 / 6, 3.75]],
    [90, [(600 / 800) * 100, 100 / 6, 3.75, 200 / 6]],
    [180, [50, 75, 200 / 6, 3.75]],
    [270, [(170 / 800) * 100, 50, 3.75, 200 / 6]],
  ])("turns with a page turned %d°", (turn, expected) => {
    const placed = placeRect([100, 600, 300, 630], TURNS[turn]);
    pct(placed).forEach((value, i) => expect(value).toBeCloseTo(expected[i], 9));
  });
});
