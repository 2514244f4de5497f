import { describe, expect, it } from "vitest";
import { fitWithinCanvasLimits, exceedsDecodeLimit, MAX_CANVAS_PIXELS } from "../canvasLimits";
import { concat, jpeg, text } from "./fixtures/jpegBytes";
import { readDeclaredSize, sniffPhotoFormat } from "./imageHeader";

function png(width: number, height: number): Uint8Array {
  const u32 = (v: number) => [(v >>> 24) & 0xff, (v >>> 16) & 0xff, (v >>> 8) & 0xff, v & 0xff];
  return concat(
    [0x89],
    text("PNG\r\n\x1a\n"),
    u32(13),
    text("IHDR"),
    u32(width),
    u32(height),
    [8, 6, 0, 0, 0],
  );
}

describe("photo formats", () => {
  it.each([
    ["JPEG", jpeg([]), {}, "jpeg"],
    ["PNG", png(1, 1), {}, "png"],
    ["WebP", new Uint8Array(text("RIFF\0\0\0\0WEBPVP8 ")), {}, "webp"],
    ["HEIC by brand", new Uint8Array(text("\0\0\0\x18ftypheic\0\0\0\0")), {}, "heic"],
    ["HEIC by name, empty type", new Uint8Array([1, 2, 3]), { name: "IMG.HEIC", type: "" }, "heic"],
    ["GIF", new Uint8Array(text("GIF89a\x01\0\x01\0")), { name: "a.gif" }, null],
    ["SVG", new Uint8Array(text("<svg xmlns=")), { name: "a.svg", type: "image/svg+xml" }, null],
    ["text", new Uint8Array(text("hello world")), { name: "notes.txt" }, null],
    ["zero bytes named .heic", new Uint8Array(), { name: "a.heic" }, null],
  ])("%s → %s", (_name, head, file, format) => {
    expect(sniffPhotoFormat(head, file)).toBe(format);
  });

  it("reads declared sizes without decoding", () => {
    expect(readDeclaredSize(jpeg([]))).toEqual({ width: 4000, height: 3000 });
    expect(readDeclaredSize(png(30000, 30000))).toEqual({ width: 30000, height: 30000 });
    expect(readDeclaredSize(new Uint8Array(text("hello")))).toBeNull();
  });
});

describe("canvas limits", () => {
  it("keeps a camera photo, scales a huge one to the area limit with its aspect", () => {
    expect(fitWithinCanvasLimits({ width: 4032, height: 3024 })).toEqual({
      width: 4032,
      height: 3024,
    });
    const big = fitWithinCanvasLimits({ width: 16000, height: 12000 });
    expect(big.width * big.height).toBeLessThanOrEqual(MAX_CANVAS_PIXELS);
    expect(big.width / big.height).toBeCloseTo(4 / 3, 3);
    expect(fitWithinCanvasLimits({ width: 40000, height: 100 }).width).toBe(16384);
  });

  it("refuses to decode a forged 30000 × 30000 header", () => {
    expect(exceedsDecodeLimit({ width: 30000, height: 30000 })).toBe(true);
    expect(exceedsDecodeLimit({ width: 12000, height: 9000 })).toBe(false);
  });
});
