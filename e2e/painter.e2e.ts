import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { RedactionBox, RedactionStyle } from "../src/model/records";
import { customBox } from "../src/model/records.testing";
import { browserForTests, openIsolatedPage } from "./browser";
import type { PaintReply, PaintRequest } from "./burn/painterHarness";
import { callInPage, servePage, type PageServer } from "./support/pageServer";

const HARNESS = "/e2e/burn/painterHarness.ts";

const W = 200;
const H = 100;

function box(
  style: string,
  bbox: RedactionBox["bbox"],
  extra: Partial<RedactionBox> = {},
): RedactionBox {
  return customBox({ label: "Zone", bbox, style: style as RedactionStyle, ...extra });
}

// 10 %, 20 %, 30 %, 40 % of 200 by 100: pixels x 20..79, y 20..59.
const RECT = { x: 10, y: 20, w: 30, h: 40 };
const inside = (x: number, y: number) => x >= 20 && x < 80 && y >= 20 && y < 60;
const px = (data: number[], x: number, y: number) =>
  data.slice((y * W + x) * 4, (y * W + x) * 4 + 4);

describe("redaction painter in Chromium", () => {
  const browser = browserForTests();
  let dev: PageServer;
  let page: Page;

  beforeAll(async () => {
    dev = await servePage({ kind: "source" });
    page = (await openIsolatedPage(browser)).page;
    await page.goto(dev.url);
  });
  afterAll(async () => {
    await dev?.close();
  });

  const paint = (request: PaintRequest): Promise<PaintReply> =>
    callInPage(page, HARNESS, "paint", request);

  it.each([
    { style: "blackout", fill: [0, 0, 0, 255] },
    { style: "whiteout", fill: [255, 255, 255, 255] },
    { style: "custom", customColor: "#123456", fill: [0x12, 0x34, 0x56, 255] },
    { style: "custom", customColor: "", fill: [0x47, 0x55, 0x69, 255] },
    { style: "no-such-style", fill: [0, 0, 0, 255] },
  ])(
    "fills $style $customColor exactly inside and touches nothing outside",
    async ({ style, customColor, fill }) => {
      const { before, after } = await paint({
        width: W,
        height: H,
        seed: 7,
        boxes: [box(style, RECT, { customColor })],
      });
      for (let y = 0; y < H; y++) {
        for (let x = 0; x < W; x++) {
          if (inside(x, y)) expect(px(after, x, y)).toEqual(fill);
          else expect(px(after, x, y)).toEqual(px(before, x, y));
        }
      }
    },
  );

  it("leaves the raster unchanged for a dismissed box and one that rounds to no width", async () => {
    const { before, after } = await paint({
      width: W,
      height: H,
      seed: 7,
      boxes: [
        box("blackout", RECT, { active: false }),
        box("blackout", { x: 5, y: 5, w: 0.2, h: 50 }),
      ],
    });
    expect(after).toEqual(before);
  });

  it.each([
    "transparent",
    "#0000",
    "#12",
    "rgba(255, 0, 0, 0.3)",
    "hsl(10 50% 50% / 0.01)",
    "not a colour",
  ])("hides the content under a custom colour of %s", async (customColor) => {
    const boxes = [box("custom", RECT, { customColor })];
    const a = await paint({ width: W, height: H, seed: 7, boxes });
    const b = await paint({ width: W, height: H, seed: 99, boxes });
    for (let y = 20; y < 60; y++) {
      for (let x = 20; x < 80; x++) {
        expect(px(a.after, x, y)[3]).toBe(255);
        expect(px(a.after, x, y)).toEqual(px(b.after, x, y));
      }
    }
  });

  it("fills every mosaic cell with the rounded mean of its original pixels", async () => {
    const { before, after } = await paint({
      width: W,
      height: H,
      seed: 7,
      boxes: [box("mosaic", RECT, { mosaicBlockSize: 16 })],
    });
    for (let top = 20; top < 60; top += 16) {
      for (let left = 20; left < 80; left += 16) {
        const cells: [number, number][] = [];
        for (let y = top; y < Math.min(60, top + 16); y++) {
          for (let x = left; x < Math.min(80, left + 16); x++) cells.push([x, y]);
        }
        const mean = [0, 1, 2, 3].map((c) =>
          Math.floor(cells.reduce((s, [x, y]) => s + px(before, x, y)[c], 0) / cells.length + 0.5),
        );
        for (const [x, y] of cells) expect(px(after, x, y)).toEqual(mean);
      }
    }
    expect(px(after, 19, 19)).toEqual(px(before, 19, 19));
    expect(px(after, 80, 60)).toEqual(px(before, 80, 60));
  });

  it("blurs by collapsing the variance while keeping the mean", async () => {
    const { before, after } = await paint({
      width: W,
      height: H,
      seed: 7,
      boxes: [box("blur", RECT)],
    });
    const stats = (data: number[]) => {
      const values: number[] = [];
      for (let y = 20; y < 60; y++) for (let x = 20; x < 80; x++) values.push(px(data, x, y)[1]);
      const mean = values.reduce((s, v) => s + v, 0) / values.length;
      const variance = values.reduce((s, v) => s + (v - mean) ** 2, 0) / values.length;
      return { mean, variance };
    };
    const a = stats(before);
    const b = stats(after);
    expect(b.variance).toBeLessThan(a.variance / 20);
    expect(Math.abs(b.mean - a.mean)).toBeLessThan(6);
    for (let y = 20; y < 60; y++)
      for (let x = 20; x < 80; x++) expect(px(after, x, y)[3]).toBe(255);
  });

  it("blurs what the boxes before it painted", async () => {
    // black over the left half of the blur box: its left half comes out dark, none of it original
    const { before, after } = await paint({
      width: W,
      height: H,
      seed: 0,
      boxes: [box("blackout", { x: 10, y: 20, w: 15, h: 40 }), box("blur", RECT)],
    });
    expect(px(before, 30, 40)).toEqual([128, 128, 128, 255]);
    expect(px(after, 22, 40)[0]).toBeLessThan(40);
    expect(px(after, 75, 40)[0]).toBeGreaterThan(100);
    expect(px(after, 50, 40)[0]).toBeGreaterThan(px(after, 22, 40)[0]);
    expect(px(after, 50, 40)[0]).toBeLessThan(px(after, 75, 40)[0]);
  });

  it("turns a box about its centre: a wide box at 90 degrees paints a tall one", async () => {
    // 60 by 20 pixels centred on (50, 50); turned it covers x 40..59, y 20..79.
    const { before, after } = await paint({
      width: W,
      height: H,
      seed: 7,
      boxes: [box("blackout", { x: 10, y: 40, w: 30, h: 20, rotation: 90 })],
    });
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const tall = x >= 40 && x < 60 && y >= 20 && y < 80;
        if (tall) expect(px(after, x, y)).toEqual([0, 0, 0, 255]);
        else expect(px(after, x, y)).toEqual(px(before, x, y));
      }
    }
  });

  it.each(["mosaic", "blur"])(
    "lays a turned %s box in with opaque edges, touching nothing beyond its edge pixels",
    async (style) => {
      // 60 by 40 pixels centred on (70, 50), turned 30 degrees.
      const { before, after } = await paint({
        width: W,
        height: H,
        seed: 7,
        boxes: [box(style, { x: 20, y: 30, w: 30, h: 40, rotation: 30 })],
      });
      const turn = (30 * Math.PI) / 180;
      let changedInside = 0;
      for (let y = 0; y < H; y++) {
        for (let x = 0; x < W; x++) {
          // The pixel centre in the box's own frame.
          const dx = x + 0.5 - 70;
          const dy = y + 0.5 - 50;
          const u = dx * Math.cos(turn) + dy * Math.sin(turn);
          const v = -dx * Math.sin(turn) + dy * Math.cos(turn);
          const outside = Math.max(Math.abs(u) - 30, Math.abs(v) - 20);
          expect(px(after, x, y)[3]).toBe(255);
          if (outside > 1) expect(px(after, x, y)).toEqual(px(before, x, y));
          if (outside < -1 && px(after, x, y).join() !== px(before, x, y).join()) changedInside++;
        }
      }
      expect(changedInside).toBeGreaterThan(1500);
    },
  );

  it("leaves no original pixel under a mosaic cut by the raster's edge", async () => {
    // 190..229 wide, cells of 30: the cell at 190 holds 10 columns on the raster, 20 outside.
    const { before, after } = await paint({
      width: W,
      height: H,
      seed: 0,
      boxes: [box("mosaic", { x: 95, y: 10, w: 20, h: 30 }, { mosaicBlockSize: 30 })],
    });
    for (let y = 10; y < 40; y++) {
      for (let x = 190; x < 200; x++) {
        const [r, g, b, a] = px(after, x, y);
        // mean of one third grey (128) and two thirds transparent black: (43, 43, 43, 85)
        expect(a).toBe(85);
        for (const channel of [r, g, b]) expect(Math.abs(channel - 43)).toBeLessThanOrEqual(2);
      }
    }
    expect(px(after, 189, 20)).toEqual(px(before, 189, 20));
  });

  it("covers fully whatever drawing state the caller left, and gives that state back", async () => {
    const { after, state } = await paint({
      width: W,
      height: H,
      seed: 7,
      boxes: [box("blackout", RECT)],
      callerState: true,
    });
    for (let y = 20; y < 60; y++)
      for (let x = 20; x < 80; x++) expect(px(after, x, y)).toEqual([0, 0, 0, 255]);
    expect(state).toEqual({
      transform: [2, 0, 0, 2, 7, 3],
      fillStyle: "#abcdef",
      globalAlpha: 0.25,
      composite: "destination-over",
    });
  });

  it("reports a raster without a 2D context", async () => {
    const message = await callInPage(page, HARNESS, "contextError");
    expect(message).toBe("Could not get 2D canvas context");
  });
});
