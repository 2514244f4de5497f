import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { deflate, encodePage, filterRows, isNeutral, pageFromPng, readPng } from "./pageEncoding";

// Reverses the PNG filters a PDF reader applies for Predictor 15.
function unfilter(data: Uint8Array, width: number, height: number, colours = 3): Uint8Array {
  const stride = width * colours;
  const out = new Uint8Array(stride * height);
  for (let y = 0; y < height; y++) {
    const type = data[y * (stride + 1)];
    for (let j = 0; j < stride; j++) {
      const raw = data[y * (stride + 1) + 1 + j];
      const left = j >= colours ? out[y * stride + j - colours] : 0;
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
    for (const filter of ["none", "adaptive"] as const) {
      const rgb = unfilter(
        inflateSync(await deflate(filterRows(rgba, width, height, filter))),
        width,
        height,
      );
      expect([...rgb.slice(0, 6)]).toEqual([255, 255, 255, 127, 127, 127]);
      for (let i = 2; i < width * height; i++) {
        expect([...rgb.slice(i * 3, i * 3 + 3)]).toEqual([...rgba.slice(i * 4, i * 4 + 3)]);
      }
    }
    const page = await encodePage(rgba, width, height);
    expect([page.width, page.height, page.colours]).toEqual([width, height, 3]);
    expect(unfilter(inflateSync(page.data), width, height)).toEqual(
      unfilter(inflateSync(await deflate(filterRows(rgba, width, height, "none"))), width, height),
    );
  });
});

describe("neutral pages", () => {
  // Grey text antialiasing on white, a translucent grey pixel, and one pixel that may be coloured.
  function greyPage(width: number, height: number, last: [number, number, number]) {
    const rgba = new Uint8ClampedArray(width * height * 4);
    for (let i = 0; i < width * height; i++) {
      const v = (i * 53) % 256;
      rgba.set([v, v, v, i === 3 ? 100 : 255], i * 4);
    }
    rgba.set([...last, 255], (width * height - 1) * 4);
    return rgba;
  }

  it("writes one grey sample a pixel that shows exactly the RGB it replaces", async () => {
    const [width, height] = [9, 6];
    const rgba = greyPage(width, height, [7, 7, 7]);
    const page = await encodePage(rgba, width, height);
    expect(page.colours).toBe(1);
    const grey = unfilter(inflateSync(page.data), width, height, 1);
    const rgb = unfilter(
      inflateSync(await deflate(filterRows(rgba, width, height, "none"))),
      width,
      height,
    );
    expect([...grey].flatMap((v) => [v, v, v])).toEqual([...rgb]);
  });

  it("reads pixels that do not start on a word boundary as well", async () => {
    const rgba = greyPage(9, 6, [7, 7, 7]);
    const shifted = new Uint8Array(rgba.length + 1);
    shifted.set(rgba, 1);
    const unaligned = shifted.subarray(1);
    expect(isNeutral(unaligned)).toBe(true);
    unaligned[unaligned.length - 2] = 8;
    expect(isNeutral(unaligned)).toBe(false);
  });

  it.each([
    ["red differs", [8, 7, 7]],
    ["green differs", [7, 8, 7]],
    ["blue differs", [7, 7, 8]],
  ] as const)("keeps RGB when a single pixel is not neutral (%s)", async (_name, last) => {
    const page = await encodePage(greyPage(9, 6, [...last]), 9, 6);
    expect(page.colours).toBe(3);
    expect([...unfilter(inflateSync(page.data), 9, 6).slice(-3)]).toEqual([...last]);
  });
});

function chunk(type: string, data: Uint8Array): Buffer {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  return Buffer.concat([head, Buffer.from(data), Buffer.alloc(4)]);
}

function png(colorType: number, idat: Uint8Array[], interlace = 0): Uint8Array {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(3, 0);
  header.writeUInt32BE(2, 4);
  header.set([8, colorType, 0, 0, interlace], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("tEXt", Buffer.from("Comment\0not image data")),
    ...idat.map((data) => chunk("IDAT", data)),
    chunk("IEND", new Uint8Array()),
  ]);
}

describe("PNG image data", () => {
  it("joins the IDAT chunks of an 8-bit RGB PNG and nothing else", () => {
    const page = pageFromPng(png(2, [new Uint8Array([1, 2]), new Uint8Array([3])]));
    expect(page).toEqual({ width: 3, height: 2, colours: 3, data: new Uint8Array([1, 2, 3]) });
  });

  it.each([
    ["RGBA", png(6, [new Uint8Array([1])])],
    ["interlaced", png(2, [new Uint8Array([1])], 1)],
    ["without image data", png(2, [])],
    ["truncated", png(2, [new Uint8Array([1, 2, 3])]).slice(0, 50)],
    ["not a PNG", new Uint8Array(40)],
  ])("takes no %s PNG as it stands", (_name, bytes) => {
    expect(pageFromPng(bytes)).toBeNull();
  });

  it("reads the header of any PNG", () => {
    expect(readPng(png(6, [new Uint8Array([9])]))).toMatchObject({
      width: 3,
      height: 2,
      colorType: 6,
      bitDepth: 8,
    });
  });
});
