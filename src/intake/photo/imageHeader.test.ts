import { describe, expect, it } from "vitest";
import { fitWithinCanvasLimits, exceedsDecodeLimit, MAX_CANVAS_PIXELS } from "../canvasLimits";
import { concat, jpeg, text } from "./fixtures/jpegBytes";
import {
  box,
  encodedHeic,
  ftyp,
  fullBox,
  heif,
  ipma,
  ispe,
  patchIspe,
  u32,
} from "./fixtures/heifBytes";
import { readDeclaredSize, sniffPhotoFormat } from "./imageHeader";

function png(width: number, height: number): Uint8Array {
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

describe("a HEIF file's declared size", () => {
  it("is the primary item's ispe in a file libheif wrote, also after it is forged to 60000²", () => {
    // 64 × 48 is written as a grid over one 64 × 64 tile: the tile's ispe is not the picture's.
    const grid = encodedHeic(64, 48);
    expect(readDeclaredSize(grid)).toEqual({ width: 64, height: 48 });
    const single = encodedHeic(640, 480);
    expect(readDeclaredSize(single)).toEqual({ width: 640, height: 480 });
    const forged = readDeclaredSize(patchIspe(single, [640, 480], [60000, 60000]));
    expect(forged).toEqual({ width: 60000, height: 60000 });
    expect(exceedsDecodeLimit(forged!)).toBe(true);
  });

  const pitm = (item: number) => fullBox("pitm", 0, 0, [item >> 8, item & 0xff]);
  const properties = (...inIpco: Uint8Array[]) => box("ipco", ...inIpco);
  const wideIpma = fullBox("ipma", 1, 1, u32(2), u32(1), [1, 0x80, 0x02], u32(7), [1, 0, 1]);
  it.each<[string, Uint8Array, { width: number; height: number } | null]>([
    [
      "the primary item's, not a thumbnail's before it",
      heif(
        pitm(2),
        box(
          "iprp",
          properties(ispe(160, 120), ispe(60000, 60000)),
          ipma([
            [1, [1]],
            [2, [0x82]],
          ]),
        ),
      ),
      { width: 60000, height: 60000 },
    ],
    [
      "item ids of 32 bits and property indices of 15",
      heif(
        fullBox("pitm", 1, 0, u32(7)),
        box("iprp", properties(ispe(60000, 60000), ispe(8, 8)), wideIpma),
      ),
      { width: 60000, height: 60000 },
    ],
    [
      "the largest of all where the primary item has none",
      heif(
        pitm(3),
        box(
          "iprp",
          properties(ispe(8, 8), ispe(60000, 60000)),
          ipma([
            [1, [1]],
            [2, [2]],
          ]),
        ),
      ),
      { width: 60000, height: 60000 },
    ],
    [
      "the largest of all where no primary item is named",
      heif(box("iprp", properties(ispe(60000, 60000), ispe(8, 8)), ipma([]))),
      { width: 60000, height: 60000 },
    ],
    [
      "a meta box whose size runs to the end (size 0)",
      concat(
        ftyp,
        [0, 0, 0, 0],
        text("meta"),
        [0, 0, 0, 0],
        box("iprp", properties(ispe(60000, 60000))),
      ),
      { width: 60000, height: 60000 },
    ],
    [
      "a meta box with a 64-bit size",
      concat(
        ftyp,
        u32(1),
        text("meta"),
        u32(0),
        u32(16 + 4 + 36),
        [0, 0, 0, 0],
        box("iprp", properties(ispe(60000, 60000))),
      ),
      { width: 60000, height: 60000 },
    ],
    ["no meta box in the bytes at hand", concat(ftyp, box("mdat", new Uint8Array(64))), null],
    ["a meta box with no ispe", heif(pitm(1), box("iprp", properties(), ipma([[1, [1]]]))), null],
    ["an ispe cut short", heif(box("iprp", box("ipco", u32(12), text("ispe"), u32(0)))), null],
    ["a box that claims less than its header", concat(ftyp, u32(4), text("meta")), null],
  ])("%s", (_name, bytes, size) => {
    expect(readDeclaredSize(bytes)).toEqual(size);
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
