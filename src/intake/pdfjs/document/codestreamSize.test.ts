import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { codestreamSize, type CodestreamKind, type HeaderReading } from "./codestreamSize";

const bytes = (...parts: (number[] | Uint8Array)[]) =>
  Uint8Array.from(parts.flatMap((part) => [...part]));
const u16 = (value: number) => [value >> 8, value & 0xff];
const u32 = (value: number) => [
  value >>> 24,
  (value >> 16) & 0xff,
  (value >> 8) & 0xff,
  value & 0xff,
];

/** A JPEG marker segment: the marker, its length and its payload. */
const segment = (marker: number, payload: number[]) => [
  0xff,
  marker,
  ...u16(payload.length + 2),
  ...payload,
];
const SOI = [0xff, 0xd8];
const EOI = [0xff, 0xd9];
const frame = (marker: number, width: number, height: number) =>
  segment(marker, [8, ...u16(height), ...u16(width), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]);
const app = (marker: number, size: number) =>
  segment(
    marker,
    Array.from({ length: size }, (_, i) => i & 0x7f),
  );
const tables = [
  ...segment(0xdb, [0, ...Array<number>(64).fill(1)]),
  // One Huffman table of two codes.
  ...segment(0xc4, [0, 0, 2, ...Array<number>(14).fill(0), 0, 1]),
];
const scan = [...segment(0xda, [1, 1, 0, 0, 63, 0]), 0x12, 0xff, 0x00, 0x34, 0xff, 0xd0, 0x56];

/** A picture made by ImageMagick, as it writes it. */
const made = (format: string, ...options: string[]) =>
  new Uint8Array(
    execFileSync("/usr/bin/convert", [
      "-size",
      "64x48",
      "gradient:red-blue",
      ...options,
      `${format}:-`,
    ]),
  );

const SIZE_64_48 = { width: 64, height: 48 };

describe("the size a JPEG's own header gives", () => {
  it.each<[string, Uint8Array, boolean, HeaderReading]>([
    ["a baseline JPEG by ImageMagick", made("jpg"), true, SIZE_64_48],
    ["a progressive JPEG by ImageMagick", made("jpg", "-interlace", "JPEG"), true, SIZE_64_48],
    [
      "APP0, a long APP1, APP2 and a comment before the frame",
      bytes(
        SOI,
        app(0xe0, 14),
        app(0xe1, 60000),
        app(0xe2, 300),
        app(0xfe, 9),
        tables,
        frame(0xc0, 65500, 65500),
        scan,
        EOI,
      ),
      true,
      { width: 65500, height: 65500 },
    ],
    [
      "a progressive frame (SOF2)",
      bytes(SOI, tables, frame(0xc2, 4000, 3000), scan),
      true,
      { width: 4000, height: 3000 },
    ],
    [
      "an arithmetic-coded frame (SOF9)",
      bytes(SOI, frame(0xc9, 300, 200), scan),
      true,
      { width: 300, height: 200 },
    ],
    [
      "a lossless frame (SOF3)",
      bytes(SOI, frame(0xc3, 300, 200), scan),
      true,
      { width: 300, height: 200 },
    ],
    [
      "data before the start of image, as the library skips it",
      bytes([0x00, 0x01, 0x02], SOI, frame(0xc0, 100, 50)),
      false,
      { width: 100, height: 50 },
    ],
    [
      "fill bytes before a marker",
      bytes(SOI, [0xff, 0xff], frame(0xc0, 100, 50)),
      false,
      { width: 100, height: 50 },
    ],
    [
      // The APP1's length ends on the byte after it, no marker: the library reads on
      // from the first marker inside it, a frame header.
      "an APP segment whose length lands on no marker",
      bytes(
        SOI,
        [0xff, 0xe1, ...u16(2 + 2 + 19 + 1), 0x45, 0x78, ...frame(0xc0, 30000, 30000), 0x11],
        [0x22],
        frame(0xc0, 640, 480),
        scan,
      ),
      true,
      { width: 30000, height: 30000 },
    ],
    [
      "a frame header inside an APP segment whose length lands on a marker",
      bytes(SOI, segment(0xe1, frame(0xc0, 60000, 60000)), frame(0xc0, 640, 480), scan),
      true,
      { width: 640, height: 480 },
    ],
    [
      "a frame of height 0 whose first scan ends in a DNL marker",
      bytes(SOI, tables, frame(0xc0, 65000, 0), scan, segment(0xdc, u16(60000)), EOI),
      true,
      { width: 65000, height: 60000 },
    ],
    [
      "a DNL marker giving more lines than the frame",
      bytes(SOI, frame(0xc0, 65000, 8), scan, segment(0xdc, u16(60000))),
      true,
      { width: 65000, height: 60000 },
    ],
    [
      "a header cut inside an APP segment, the stream ended",
      bytes(SOI, app(0xe1, 100)).subarray(0, 60),
      true,
      null,
    ],
    [
      "a header cut inside an APP segment, more to come",
      bytes(SOI, app(0xe1, 100)).subarray(0, 60),
      false,
      "more",
    ],
    [
      "a header cut inside the frame",
      bytes(SOI, frame(0xc0, 100, 50)).subarray(0, 8),
      false,
      "more",
    ],
    ["a scan before any frame", bytes(SOI, tables, scan, frame(0xc0, 100, 50)), true, null],
    ["no start of image", new Uint8Array(400).fill(0x5a), true, null],
  ])("%s", (_, data, complete, expected) => {
    expect(codestreamSize("jpeg", data, complete)).toEqual(expected);
  });
});

/** A JPEG 2000 codestream's start: SOC and the SIZ segment of one 8-bit component. */
const siz = (width: number, height: number, xOffset = 0, yOffset = 0) => [
  ...[0xff, 0x4f, 0xff, 0x51, ...u16(41), 0, 0],
  ...u32(width + xOffset),
  ...u32(height + yOffset),
  ...u32(xOffset),
  ...u32(yOffset),
  ...u32(width),
  ...u32(height),
  ...u32(0),
  ...u32(0),
  ...u16(1),
  7,
  1,
  1,
];
const box = (type: string, ...content: number[][]) => {
  const body = content.flat();
  return [...u32(body.length + 8), ...[...type].map((c) => c.charCodeAt(0)), ...body];
};
const ihdr = (width: number, height: number) =>
  box("ihdr", u32(height), u32(width), u16(1), [7, 7, 0, 0]);
const jp2 = (...boxes: number[][]) =>
  bytes(
    box("jP  ", [0x0d, 0x0a, 0x87, 0x0a]),
    box(
      "ftyp",
      [..."jp2 "].map((c) => c.charCodeAt(0)),
      u32(0),
    ),
    ...boxes,
  );

describe("the size a JPEG 2000 picture's own header gives", () => {
  it.each<[string, Uint8Array, boolean, HeaderReading]>([
    ["a codestream by ImageMagick", made("j2k"), true, SIZE_64_48],
    ["a JP2 file by ImageMagick", made("jp2"), true, SIZE_64_48],
    [
      "a raw codestream, its image offset taken off",
      bytes(siz(70000, 60000, 16, 8)),
      true,
      { width: 70000, height: 60000 },
    ],
    [
      "a JP2 whose codestream is larger than its image header",
      jp2(box("jp2h", ihdr(64, 64)), box("jp2c", siz(65500, 65500))),
      true,
      { width: 65500, height: 65500 },
    ],
    [
      "a JP2 whose image header is larger than its codestream",
      jp2(box("jp2h", ihdr(65500, 65500)), box("jp2c", siz(64, 64))),
      true,
      { width: 65500, height: 65500 },
    ],
    [
      "a JP2 with a box of 64-bit length before its codestream",
      jp2(
        box("jp2h", ihdr(64, 64)),
        [
          ...u32(1),
          ...[..."xml "].map((c) => c.charCodeAt(0)),
          ...u32(0),
          ...u32(20),
          0x3c,
          0x3e,
          0x20,
          0x20,
        ],
        box("jp2c", siz(30000, 30000)),
      ),
      true,
      { width: 30000, height: 30000 },
    ],
    [
      "a JP2 cut before its codestream, more to come",
      jp2(box("jp2h", ihdr(64, 64))),
      false,
      "more",
    ],
    [
      "a JP2 cut before its codestream, the stream ended",
      jp2(box("jp2h", ihdr(64, 64))),
      true,
      { width: 64, height: 64 },
    ],
    ["a codestream cut inside SIZ", bytes(siz(100, 100)).subarray(0, 12), false, "more"],
    ["neither a codestream nor a JP2", new Uint8Array(64).fill(7), true, null],
  ])("%s", (_, data, complete, expected) => {
    expect(codestreamSize("jpx", data, complete)).toEqual(expected);
  });
});

/** A JBIG2 segment header and data (short forms unless the number or page need more). */
function jbig2Segment(
  number: number,
  type: number,
  data: number[],
  referred: number[] = [],
  page = 1,
) {
  const wide = page > 255;
  const size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
  const refs = referred.flatMap((n) => (size === 1 ? [n] : size === 2 ? u16(n) : u32(n)));
  return [
    ...u32(number),
    type | (wide ? 0x40 : 0),
    referred.length << 5,
    ...refs,
    ...(wide ? u32(page) : [page]),
    ...u32(data.length),
    ...data,
  ];
}
const pageInformation = (width: number, height: number, striping = 0) =>
  jbig2Segment(1, 48, [...u32(width), ...u32(height), ...u32(0), ...u32(0), 0, ...u16(striping)]);

describe("the size a JBIG2 page's own segments give", () => {
  it.each<[string, Uint8Array, boolean, HeaderReading]>([
    [
      "the page information first",
      bytes(pageInformation(2550, 3300)),
      true,
      { width: 2550, height: 3300 },
    ],
    [
      "after a symbol dictionary, and with a page numbered past 255",
      bytes(
        jbig2Segment(0, 0, Array<number>(300).fill(0)),
        jbig2Segment(
          1,
          48,
          [...u32(60000), ...u32(60000), ...u32(0), ...u32(0), 0, 0, 0],
          [0],
          300,
        ),
      ),
      true,
      { width: 60000, height: 60000 },
    ],
    [
      "a file header before the segments",
      bytes(
        [0x97, 0x4a, 0x42, 0x32, 0x0d, 0x0a, 0x1a, 0x0a, 1, ...u32(1)],
        pageInformation(640, 480),
      ),
      true,
      { width: 640, height: 480 },
    ],
    [
      "a striped page of open height, as tall as its stripes",
      bytes(
        pageInformation(5000, 0xffffffff, 0x8000 | 128),
        jbig2Segment(2, 50, u32(127)),
        jbig2Segment(3, 50, u32(90000 - 1)),
      ),
      true,
      { width: 5000, height: 90000 },
    ],
    [
      "cut inside the page information, more to come",
      bytes(pageInformation(100, 100)).subarray(0, 14),
      false,
      "more",
    ],
    [
      "cut inside the page information, the stream ended",
      bytes(pageInformation(100, 100)).subarray(0, 14),
      true,
      null,
    ],
    ["no page information before the end of file", bytes(jbig2Segment(0, 51, [])), true, null],
  ])("%s", (_, data, complete, expected) => {
    expect(codestreamSize("jbig2" as CodestreamKind, data, complete)).toEqual(expected);
  });
});
