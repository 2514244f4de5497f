import { describe, expect, it } from "vitest";
import {
  averageMosaicCells,
  blurSchedule,
  boxToPixels,
  layByCoverage,
  mosaicCellSize,
  turnedBounds,
} from "./paintGeometry";

const sizes = (list: { width: number; height: number }[]) =>
  list.map((s) => `${s.width}x${s.height}`).join(" ");

describe("mosaic cell edge", () => {
  it.each([
    { name: "Letter page at scale 2", block: undefined, W: 1224, H: 1584, cell: 16 },
    { name: "face box on a camera photo", block: 16, W: 4032, H: 3024, cell: 40 },
    { name: "small raster", block: undefined, W: 300, H: 200, cell: 4 },
    { name: "block larger than the bound", block: 30, W: 1224, H: 1584, cell: 30 },
    { name: "half rounds up", block: 12.5, W: 100, H: 100, cell: 13 },
  ])("$name gives $cell", ({ block, W, H, cell }) => {
    expect(mosaicCellSize(block, W, H)).toBe(cell);
  });

  it("takes a given lower bound, zero included, in place of the default", () => {
    expect(mosaicCellSize(undefined, 1224, 1584, 0)).toBe(4);
    expect(mosaicCellSize(undefined, 1224, 1584, 25.5)).toBe(26);
  });
});

describe("blur schedule", () => {
  it.each([
    {
      name: "300 by 40 box on a Letter page",
      box: [300, 40],
      raster: [1224, 1584],
      radius: undefined,
      expected: "300x40 150x20 75x10 37x5 18x2 9x2 18x4 36x8 72x16 144x32 288x40 300x40",
    },
    {
      name: "face box on the sample photo",
      box: [220, 220],
      raster: [960, 720],
      radius: 20,
      expected: "220x220 110x110 55x55 27x27 13x13 10x10 20x20 40x40 80x80 160x160 220x220",
    },
    { name: "2 by 2 box", box: [2, 2], raster: [1224, 1584], radius: undefined, expected: "2x2" },
    {
      name: "1 by 50 sliver",
      box: [1, 50],
      raster: [1224, 1584],
      radius: undefined,
      expected: "1x50 2x25 2x12 2x6 2x3 2x2 1x4 1x8 1x16 1x32 1x50",
    },
  ])("$name", ({ box, raster, radius, expected }) => {
    expect(sizes(blurSchedule(box[0], box[1], raster[0], raster[1], radius))).toBe(expected);
  });

  it("reads a zero radius as the reference radius and scales with a larger one", () => {
    expect(blurSchedule(300, 40, 1224, 1584, 0)).toEqual(blurSchedule(300, 40, 1224, 1584, 20));
    // k = 2: F = 70.4, target max(2, 4) by 2
    expect(sizes(blurSchedule(300, 40, 1224, 1584, 40))).toBe(
      "300x40 150x20 75x10 37x5 18x2 9x2 4x2 8x4 16x8 32x16 64x32 128x40 256x40 300x40",
    );
  });
});

describe("box to pixels", () => {
  it("converts each value on its own, halves going up", () => {
    expect(boxToPixels({ x: 10, y: 10, w: 10, h: 10 }, 1005, 15)).toEqual({
      x: 101, // 100.5
      y: 2, // 1.5
      w: 101,
      h: 2,
      angle: 0,
    });
    expect(boxToPixels({ x: 0, y: 0, w: 0.01, h: 5, rotation: 90 }, 1000, 100)).toEqual({
      x: 0,
      y: 0,
      w: 0,
      h: 5,
      angle: 90,
    });
  });
});

describe("mosaic cells", () => {
  it("fills each cell, narrower ones at the edges included, with its rounded channel means", () => {
    const width = 5;
    const height = 3;
    const pixels = new Uint8ClampedArray(width * height * 4);
    for (let i = 0; i < width * height; i++) pixels.set([i * 10, 255 - i, i % 2, 255], i * 4);
    const original = pixels.slice();
    averageMosaicCells(pixels, width, height, 4);
    const mean = (cells: number[], channel: number) =>
      Math.floor(cells.reduce((sum, i) => sum + original[i * 4 + channel], 0) / cells.length + 0.5);
    const cellA = [0, 1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13];
    const cellB = [4, 9, 14];
    for (const cell of [cellA, cellB]) {
      const expected = [0, 1, 2, 3].map((c) => mean(cell, c));
      for (const i of cell) expect([...pixels.slice(i * 4, i * 4 + 4)]).toEqual(expected);
    }
  });
});

describe("a turned box laid into the raster", () => {
  it.each([
    {
      name: "uncovered keeps the original",
      under: [9, 9, 9, 255],
      over: [200, 0, 0, 255],
      cover: 0,
      out: [9, 9, 9, 255],
    },
    {
      name: "covered takes the picture",
      under: [9, 9, 9, 255],
      over: [200, 0, 0, 255],
      cover: 255,
      out: [200, 0, 0, 255],
    },
    {
      name: "covered takes a translucent picture as it is",
      under: [9, 9, 9, 255],
      over: [40, 40, 40, 85],
      cover: 255,
      out: [40, 40, 40, 85],
    },
    {
      name: "a half-covered edge mixes and stays opaque",
      under: [0, 0, 0, 255],
      over: [255, 255, 255, 255],
      cover: 128,
      out: [128, 128, 128, 255],
    },
    {
      name: "a faintly covered edge stays opaque",
      under: [10, 20, 30, 255],
      over: [110, 120, 130, 255],
      cover: 3,
      out: [11, 21, 31, 255],
    },
  ])("$name", ({ under, over, cover, out }) => {
    const pixels = Uint8ClampedArray.from(under);
    layByCoverage(pixels, Uint8ClampedArray.from(over), Uint8ClampedArray.from([0, 0, 0, cover]));
    expect(Array.from(pixels)).toEqual(out);
  });

  it("bounds the pixels a turned box can touch, cut to the raster", () => {
    // 60 by 20 centred on (50, 50), a quarter turn: x 40..60, y 20..80, one pixel more each way.
    expect(turnedBounds({ x: 20, y: 40, w: 60, h: 20, angle: 90 }, 200, 100)).toEqual({
      x: 39,
      y: 19,
      w: 22,
      h: 62,
    });
    expect(turnedBounds({ x: 180, y: 90, w: 40, h: 40, angle: 45 }, 200, 100)).toEqual({
      x: 170,
      y: 80,
      w: 30,
      h: 20,
    });
  });
});
