import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { encodePage } from "./pageEncoding";

// Reverses the PNG filters a PDF reader applies for Predictor 15.
function unfilter(data: Uint8Array, width: number, height: number): Uint8Array {
  const stride = width * 3;
  const out = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const type = data[y * (stride + 1)];
    for (let j = 0; j < stride; j++) {
      const raw = data[y * (stride + 1) + 1 + j];
      const left = j >= 3 ? out[y * stride + j - 3] : 0;
      const up = y > 0 ? out[(y - 1) * stride + j] : 0;
      const predictor = type === 1 ? left : type === 2 ? up : type === 0 ? 0 : NaN;
      expect(predictor).not.toBeNaN();
      out[y * stride + j] = (raw + predictor) & 0xff;
    }
  }
  return out;
}

describe("page encoding", () => {
  it("round-trips RGB exactly and composites translucent pixels over white", async () => {
    const width = 7;
    const height = 5;
    const rgba = new Uint8ClampedArray(width * height * 4);
    for (let i = 0; i < width * height; i++) {
      rgba.set([(i * 37) % 256, (i * 91) % 256, i % 3 === 0 ? 255 : 10, 255], i * 4);
    }
    rgba.set([0, 0, 0, 0], 0); // transparent: white
    rgba.set([0, 0, 0, 128], 4); // half black: mid grey
    const page = await encodePage(rgba, width, height);
    const rgb = unfilter(inflateSync(page.data), width, height);
    expect([...rgb.slice(0, 6)]).toEqual([255, 255, 255, 127, 127, 127]);
    for (let i = 2; i < width * height; i++) {
      expect([...rgb.slice(i * 3, i * 3 + 3)]).toEqual([...rgba.slice(i * 4, i * 4 + 3)]);
    }
  });
});
