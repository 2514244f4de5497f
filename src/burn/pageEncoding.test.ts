import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import {
  COLOUR_COMPONENTS,
  chooseRowFilter,
  deflate,
  encodePage,
  filterNeutralRows,
  filterRows,
  isNeutral,
  pageFromPng,
  readPng,
  type PageColours,
} from "./pageEncoding";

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
    expect([page.width, page.height, page.colourSpace]).toEqual([width, height, "DeviceRGB"]);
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
    expect(page.colourSpace).toBe("DeviceGray");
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
    expect(page.colourSpace).toBe("DeviceRGB");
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

/** A page of grey marks on white, 8 % translucent at the edges, with `colour` pixels set. */
function greyPage(width: number, height: number, colour: [number, number][] = []) {
  const rgba = new Uint8ClampedArray(width * height * 4).fill(255);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      if ((x * 7 + y * 3) % 11 < 3) rgba.fill((x * y) % 200, i, i + 3);
      if (x === 0) rgba[i + 3] = 20;
    }
  for (const [x, y] of colour) rgba.set([200, 30, 40, 255], (y * width + x) * 4);
  return rgba;
}

describe("grey or colour, told while the rows are filtered", () => {
  // What a page was written as when the whole page was checked for grey before anything else.
  async function checkedFirst(rgba: Uint8ClampedArray, width: number, height: number) {
    const colours: PageColours = isNeutral(rgba) ? 1 : 3;
    const filter = await chooseRowFilter(rgba, width, height, colours);
    return {
      colours,
      data: await deflate(filterRows(rgba, width, height, filter, 0, height, colours)),
    };
  }

  const [width, height] = [90, 200];
  it.each([
    { page: "grey throughout", colour: [] },
    { page: "one colour pixel in the last row, outside the middle strip", colour: [[89, 199]] },
    { page: "one colour pixel in the first row", colour: [[0, 0]] },
    { page: "colour in the middle strip only", colour: [[45, 100]] },
  ] as { page: string; colour: [number, number][] }[])(
    "writes the same bytes as checking first: $page",
    async ({ colour }) => {
      const rgba = greyPage(width, height, colour);
      const page = await encodePage(rgba, width, height);
      const expected = await checkedFirst(rgba, width, height);
      expect(page.colourSpace).toBe(colour.length === 0 ? "DeviceGray" : "DeviceRGB");
      expect(COLOUR_COMPONENTS[page.colourSpace]).toBe(expected.colours);
      expect(Buffer.from(page.data).equals(Buffer.from(expected.data))).toBe(true);
    },
  );

  it.each(["none", "adaptive"] as const)(
    "gives the one-colour rows for a grey page and nothing for another (%s)",
    (filter) => {
      const grey = greyPage(width, height);
      const expected = filterRows(grey, width, height, filter, 0, height, 1);
      expect(filterNeutralRows(grey, width, height, filter)).toEqual(expected);
      // pixels that do not start on a word boundary are read byte by byte, with the same result
      const shifted = new Uint8ClampedArray(grey.length + 1);
      shifted.set(grey, 1);
      expect(filterNeutralRows(shifted.subarray(1), width, height, filter)).toEqual(expected);
      expect(
        filterNeutralRows(greyPage(width, height, [[3, 150]]), width, height, filter),
      ).toBeNull();
      const odd = new Uint8ClampedArray(grey.length + 1);
      odd.set(greyPage(width, height, [[3, 150]]), 1);
      expect(filterNeutralRows(odd.subarray(1), width, height, filter)).toBeNull();
    },
  );
});

describe("PNG image data", () => {
  it("joins the IDAT chunks of an 8-bit RGB PNG and nothing else", () => {
    const page = pageFromPng(png(2, [new Uint8Array([1, 2]), new Uint8Array([3])]));
    expect(page).toEqual({
      width: 3,
      height: 2,
      colourSpace: "DeviceRGB",
      bitsPerComponent: 8,
      filter: "FlateDecode",
      predictor: 15,
      data: new Uint8Array([1, 2, 3]),
    });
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
