import { describe, expect, it } from "vitest";
import type { BoxRect } from "../model/records";
import { customBox, detectedBox } from "../model/records.testing";
import { wholeRaster, type PagePixels } from "../foundation/pagePixels";
import { boxesReachingInk, invisibleWordsOf, reachInk } from "./inkReach";

// A 400 by 100 pixel page; a box 24 pixels tall holds text of about 20 pixels, so a side may
// move out by at most 10.
const W = 400;
const H = 100;
const WHITE = 255;

interface Mark {
  x: number;
  y: number;
  w: number;
  h: number;
  level?: number;
}

function grey(marks: readonly Mark[], background = WHITE): Uint8Array {
  const data = new Uint8Array(W * H).fill(background);
  for (const { x, y, w, h, level = 0 } of marks) {
    for (let row = y; row < y + h; row++) data.fill(level, row * W + x, row * W + x + w);
  }
  return data;
}

/** A glyph like an "O": a 12 by 18 outline with strokes 2 pixels thick, from column `x`. */
const ring = (x: number, y = 43, level = 0): Mark[] => [
  { x, y, w: 12, h: 2, level },
  { x, y: y + 16, w: 12, h: 2, level },
  { x, y, w: 2, h: 18, level },
  { x: x + 10, y, w: 2, h: 18, level },
];
/** Three glyphs 4 pixels apart, the value's last one ending at column 144. */
const value = (level = 0) => [
  ...ring(100, 43, level),
  ...ring(116, 43, level),
  ...ring(132, 43, level),
];

const page = (marks: readonly Mark[], background?: number) =>
  wholeRaster(W, H, grey(marks, background), 1);

/** A box from its pixel edges, in percent. */
const box = (left: number, right: number, top = 40, bottom = 64): BoxRect => ({
  x: (left / W) * 100,
  y: (top / H) * 100,
  w: ((right - left) / W) * 100,
  h: ((bottom - top) / H) * 100,
});

/** The pixel edges the painter gives a box: each figure rounded on its own. */
function edges(bbox: BoxRect) {
  const left = Math.round((bbox.x / 100) * W);
  const top = Math.round((bbox.y / 100) * H);
  return {
    left,
    right: left + Math.round((bbox.w / 100) * W),
    top,
    bottom: top + Math.round((bbox.h / 100) * H),
  };
}

describe("a box reaching the ink its edges cut", () => {
  it.each([
    {
      name: "one glyph short on the right grows over it and the first clear column",
      marks: value(),
      bbox: box(98, 138),
      expected: { left: 98, right: 145, top: 40, bottom: 64 },
    },
    {
      name: "cutting the first glyph grows left over it",
      marks: value(),
      bbox: box(104, 146),
      expected: { left: 99, right: 146, top: 40, bottom: 64 },
    },
    {
      name: "cutting the glyphs' feet grows down to their last row",
      marks: value(),
      bbox: box(98, 146, 38, 58),
      expected: { left: 98, right: 146, top: 38, bottom: 62 },
    },
    {
      name: "an edge in white space stays",
      marks: value(),
      bbox: box(98, 146),
      expected: { left: 98, right: 146, top: 40, bottom: 64 },
    },
    {
      name: "a word across a clear gap is not reached",
      marks: [...value(), ...ring(147)],
      bbox: box(98, 138),
      expected: { left: 98, right: 145, top: 40, bottom: 64 },
    },
    {
      name: "the next and previous lines' strokes through its edges are not the value's ink",
      marks: [
        ...value(),
        { x: 110, y: 30, w: 2, h: 12 },
        { x: 140, y: 36, w: 12, h: 6 },
        { x: 120, y: 62, w: 2, h: 12 },
      ],
      bbox: box(98, 146),
      expected: { left: 98, right: 146, top: 40, bottom: 64 },
    },
    {
      name: "a filled band through the box stops at the bound on each side",
      marks: [{ x: 0, y: 44, w: W, h: 16 }],
      bbox: box(98, 146),
      expected: { left: 88, right: 156, top: 40, bottom: 64 },
    },
    {
      name: "specks by a clear edge, one straddling it, do not move it",
      marks: [
        ...value(),
        { x: 145, y: 50, w: 2, h: 1 },
        { x: 149, y: 44, w: 1, h: 1 },
        { x: 97, y: 60, w: 1, h: 1 },
      ],
      bbox: box(98, 146),
      expected: { left: 98, right: 146, top: 40, bottom: 64 },
    },
    {
      name: "a speck just past the cut glyph is left out",
      marks: [...value(), { x: 145, y: 52, w: 1, h: 1 }],
      bbox: box(98, 138),
      expected: { left: 98, right: 145, top: 40, bottom: 64 },
    },
    {
      name: "grey ink on a grey scan grows like black on white",
      marks: value(70),
      background: 205,
      bbox: box(98, 138),
      expected: { left: 98, right: 145, top: 40, bottom: 64 },
    },
    {
      name: "a page too dark to tell ink from paper stays",
      marks: value(0),
      background: 60,
      bbox: box(98, 138),
      expected: { left: 98, right: 138, top: 40, bottom: 64 },
    },
    {
      name: "a glyph running to the page's right edge grows to the edge",
      marks: ring(390),
      bbox: box(380, 396),
      expected: { left: 380, right: 400, top: 40, bottom: 64 },
    },
    {
      name: "a box whose text is too small for glyphs stays",
      marks: value(),
      bbox: box(98, 138, 48, 52),
      expected: { left: 98, right: 138, top: 48, bottom: 52 },
    },
  ])("$name", ({ marks, background, bbox, expected }) => {
    const grown = reachInk(bbox, page(marks, background));
    expect(edges(grown)).toEqual(expected);
    const before = edges(bbox);
    const after = edges(grown);
    expect(after.left <= before.left && after.top <= before.top).toBe(true);
    expect(after.right >= before.right && after.bottom >= before.bottom).toBe(true);
  });

  it("returns the box itself when nothing moves, and a grown box no longer cuts ink", () => {
    const raster = page(value());
    const clear = box(98, 146);
    expect(reachInk(clear, raster)).toBe(clear);
    const grown = reachInk(box(98, 138), raster);
    expect(reachInk(grown, raster)).toBe(grown);
  });

  it("keeps the exact figures of the sides that do not move, and lands moved ones on whole pixels", () => {
    // 24.875 % of 400 is 99.5, which the painter rounds up to pixel 100.
    const bbox: BoxRect = { x: 24.875, y: 40.3, w: 9.6, h: 23.8 };
    expect(edges(bbox)).toEqual({ left: 100, right: 138, top: 40, bottom: 64 });
    const grown = reachInk(bbox, page(value()));
    expect(grown).toEqual({ ...bbox, w: (45 / W) * 100 });
    expect(edges(grown)).toEqual({ left: 100, right: 145, top: 40, bottom: 64 });
  });

  it("leaves a side that lies off the page where it is", () => {
    // The glyph is cut by the box's left edge, and the box runs past the page's right edge.
    const bbox: BoxRect = { x: (386 / W) * 100, y: 40, w: 10, h: 24 };
    const grown = reachInk(bbox, page(ring(380)));
    expect(grown.x).toBe((379 / W) * 100);
    expect(grown.x + grown.w).toBeCloseTo(bbox.x + bbox.w, 10);
  });

  it("reads RGBA pixels, a coloured page's background taken as its paper", () => {
    const marks = grey(value());
    const rgba = new Uint8ClampedArray(W * H * 4);
    for (let i = 0; i < W * H; i++) {
      // Dark blue ink on pink paper.
      const [r, g, b] = marks[i] === 0 ? [20, 30, 90] : [250, 205, 215];
      rgba.set([r, g, b, 255], i * 4);
    }
    const raster: PagePixels = wholeRaster(W, H, rgba, 4);
    expect(edges(reachInk(box(98, 138), raster))).toEqual({
      left: 98,
      right: 145,
      top: 40,
      bottom: 64,
    });
  });

  it("reads only the box's neighbourhood of the page", () => {
    const whole = page(value());
    const asked: { x: number; y: number; w: number; h: number }[] = [];
    const raster: PagePixels = {
      ...whole,
      read: (area) => (asked.push(area), whole.read(area)),
    };
    reachInk(box(98, 138), raster);
    const near = { x: 88, y: 30, w: 60, h: 44 };
    expect(asked).toContainEqual(near);
    for (const area of asked) {
      expect(area.x).toBeGreaterThanOrEqual(near.x);
      expect(area.y).toBeGreaterThanOrEqual(near.y);
      expect(area.x + area.w).toBeLessThanOrEqual(near.x + near.w);
      expect(area.y + area.h).toBeLessThanOrEqual(near.y + near.h);
    }
  });

  it("reads only the lines at its edges where no edge cuts ink", () => {
    const whole = page(value());
    const asked: { x: number; y: number; w: number; h: number }[] = [];
    const raster: PagePixels = { ...whole, read: (area) => (asked.push(area), whole.read(area)) };
    const wide = box(90, 150);
    expect(reachInk(wide, raster)).toBe(wide);
    expect(asked.length).toBeGreaterThan(0);
    for (const area of asked) expect(Math.min(area.w, area.h)).toBe(2);
  });
});

describe("the boxes of a page reaching ink", () => {
  const raster = page(value());
  const short = box(98, 138);

  it("grows text and Find & Redact boxes, keeping their ids and every other field", () => {
    const detected = detectedBox({ id: "d", bbox: short });
    const found = detectedBox({ id: "f", type: "search", category: "custom", bbox: short });
    const grown = boxesReachingInk([detected, found], raster);
    expect(grown.map((entry) => [entry.id, edges(entry.bbox).right])).toEqual([
      ["d", 145],
      ["f", 145],
    ]);
    expect(grown[0]).toEqual({ ...detected, bbox: grown[0].bbox });
  });

  it.each([
    ["a drawn zone", customBox({ bbox: short })],
    ["a face", detectedBox({ type: "face", category: "faces", bbox: short })],
    ["a rotated box", detectedBox({ bbox: { ...short, rotation: 15 } })],
  ])("leaves %s as it is, and the list with it", (_case, untouched) => {
    const list = [untouched];
    expect(boxesReachingInk(list, raster)).toBe(list);
  });
});

describe("a box over an invisible text layer following its word's scanned ink", () => {
  /** A layer word over columns `left` to `right`, on the line of the value. */
  const word = (left: number, right: number): BoxRect => ({
    x: (left / W) * 100,
    y: 42,
    w: ((right - left) / W) * 100,
    h: 20,
  });
  // The value's layer ends before its last glyph (132 to 144): the box's edge falls in the gap.
  const short = box(98, 128);
  const layerOfValue = word(100, 126);

  it.each([
    {
      name: "a box ending in the gap before the last glyph grows over it",
      marks: value(),
      layer: [layerOfValue],
      expected: { left: 98, right: 146, top: 40, bottom: 64 },
    },
    {
      name: "without a layer the same box stays: its edges cut nothing",
      marks: value(),
      layer: [],
      expected: { left: 98, right: 128, top: 40, bottom: 64 },
    },
    {
      name: "the next word a word space on is not reached",
      marks: [...value(), ...ring(150)],
      layer: [layerOfValue, word(150, 160)],
      expected: { left: 98, right: 146, top: 40, bottom: 64 },
    },
    {
      name: "the next word of the layer bounds it even across a narrow gap",
      marks: [...value(), ...ring(147)],
      layer: [layerOfValue, word(147, 157)],
      expected: { left: 98, right: 146, top: 40, bottom: 64 },
    },
    {
      name: "ink running on is followed one text size past the layer's end at most",
      marks: [...value(), { x: 144, y: 50, w: 200, h: 4 }],
      layer: [layerOfValue],
      expected: { left: 98, right: 147, top: 40, bottom: 64 },
    },
    {
      name: "a word of the layer on another line does not count",
      marks: value(),
      layer: [{ ...layerOfValue, y: 10 }],
      expected: { left: 98, right: 128, top: 40, bottom: 64 },
    },
    {
      name: "specks of noise past a word space are not followed",
      marks: [...value(), { x: 152, y: 50, w: 1, h: 1 }, { x: 149, y: 56, w: 1, h: 1 }],
      layer: [layerOfValue],
      expected: { left: 98, right: 146, top: 40, bottom: 64 },
    },
  ])("$name", ({ marks, layer, expected }) => {
    expect(edges(reachInk(short, page(marks), layer))).toEqual(expected);
  });

  it("leaves a box that already ends in the word space after its word", () => {
    const done = box(98, 147);
    const raster = page([...value(), ...ring(152)]);
    expect(reachInk(done, raster, [word(100, 140), word(152, 164)])).toBe(done);
  });

  it("moves the left end back over a first glyph the layer starts past", () => {
    const late = box(110, 146);
    expect(edges(reachInk(late, page(value()), [word(112, 144)]))).toEqual({
      left: 98,
      right: 146,
      top: 40,
      bottom: 64,
    });
  });

  it("takes the layer from the page's hidden text items only", () => {
    const hidden = { str: "x", leftPct: 25, topPct: 42, widthPct: 6.5, heightPct: 20 };
    const items = [
      { ...hidden, hidden: true },
      {
        ...hidden,
        leftPct: 50,
        hidden: true,
        words: [{ start: 0, end: 1, x: 50, y: 42, w: 2, h: 20 }],
      },
      { ...hidden, leftPct: 70 },
    ];
    expect(invisibleWordsOf(items)).toEqual([
      { x: 25, y: 42, w: 6.5, h: 20 },
      { start: 0, end: 1, x: 50, y: 42, w: 2, h: 20 },
    ]);
  });
});

describe("ink told from the band a box stands on", () => {
  const DARK = 51;
  const band = { x: 0, y: 34, w: W, h: 36, level: DARK };

  it("grows over white glyphs on a dark band and stops at the band's own colour", () => {
    const raster = page([band, ...value(255)]);
    expect(edges(reachInk(box(98, 138), raster))).toEqual({
      left: 98,
      right: 145,
      top: 40,
      bottom: 64,
    });
  });

  it("leaves a box on a dark band whose edges cut no glyph", () => {
    const clear = box(98, 146);
    expect(reachInk(clear, page([band, ...value(255)]))).toBe(clear);
  });

  it("grows dark glyphs on a light shade as on paper", () => {
    const shade = { ...band, level: 200 };
    expect(edges(reachInk(box(98, 138), page([shade, ...value(0)])))).toEqual({
      left: 98,
      right: 145,
      top: 40,
      bottom: 64,
    });
  });
});

describe("growing a grown box", () => {
  it.each([
    { name: "one glyph short", marks: value(), bbox: box(98, 138), layer: [] },
    {
      name: "a filled band through it",
      marks: [{ x: 0, y: 44, w: W, h: 16 }],
      bbox: box(98, 146),
      layer: [],
    },
    {
      name: "over an invisible layer",
      marks: value(),
      bbox: box(98, 128),
      layer: [{ x: 25, y: 42, w: 6.5, h: 20 }],
    },
    {
      name: "white glyphs on a dark band",
      marks: [{ x: 0, y: 34, w: W, h: 36, level: 51 }, ...value(255)],
      bbox: box(98, 138),
      layer: [],
    },
  ])("$name: growing twice is growing once", ({ marks, bbox, layer }) => {
    const raster = page(marks);
    const once = reachInk(bbox, raster, layer);
    expect(once).not.toBe(bbox);
    expect(reachInk(once, raster, layer)).toBe(once);
    expect(reachInk(reachInk(once, raster, layer), raster, layer)).toBe(once);
  });

  it("grows a grown box on another drawing from where it came from, never less than it was", () => {
    const bbox = box(98, 138);
    const grown = reachInk(bbox, page(value()));
    // Another drawing of the page shows the first glyph further left: only that side moves.
    const again = reachInk(grown, page([...value(), { x: 96, y: 45, w: 4, h: 14 }]));
    expect(edges(again)).toEqual({ left: 95, right: 145, top: 40, bottom: 64 });
    // A drawing that shows nothing to reach keeps the grown box as it is.
    expect(reachInk(grown, page([]))).toBe(grown);
  });
});
