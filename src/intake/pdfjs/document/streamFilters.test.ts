import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { constants, deflateRawSync, deflateSync, inflateSync } from "node:zlib";
import { afterAll, describe, expect, it } from "vitest";
import { ascii85, asciiHex, pngUp } from "./bombs.testing";
import {
  decodedBytes,
  decodedLength,
  decodedPieces,
  decodedPrefix,
  PastLimit,
  type StreamFilter,
} from "./streamFilters";

async function* piecesOf(data: Uint8Array, size: number) {
  for (let at = 0; at < data.length; at += size) yield data.subarray(at, at + size);
}

/** Text with runs, matches of every length and some noise, and a few zeros. */
function sample(size: number): Buffer {
  const out = Buffer.alloc(size);
  let seed = 11;
  for (let i = 0; i < size; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    out[i] =
      i % 500 < 300 ? "Account 4716 2093 5581 7742\n".charCodeAt(i % 28) : i % 7 ? seed >>> 24 : 0;
  }
  return out;
}

/** The TIFF predictor's differences for 8-bit components, `colors` a pixel, rows of `columns`. */
function tiffDifferences(data: Buffer, colors: number, columns: number): Buffer {
  const out = Buffer.from(data);
  const row = colors * columns;
  for (let at = 0; at < data.length; at++) {
    if (at % row >= colors) out[at] = (data[at] - data[at - colors]) & 0xff;
  }
  return out;
}

/** Bits written as Flate packs them: values low bit first, Huffman codes high bit first. */
class Bits {
  private bits: number[] = [];
  value(v: number, n: number) {
    for (let i = 0; i < n; i++) this.bits.push((v >> i) & 1);
    return this;
  }
  code(c: number, n: number) {
    for (let i = n - 1; i >= 0; i--) this.bits.push((c >> i) & 1);
    return this;
  }
  get bytes() {
    const out = Buffer.alloc(Math.ceil(this.bits.length / 8));
    this.bits.forEach((bit, i) => (out[i >> 3] |= bit << (i & 7)));
    return out;
  }
}

const text = sample(200_000);
const flate = (predictor?: StreamFilter & { kind: "flate" }) =>
  predictor ?? { kind: "flate" as const };

describe("a stream's filters decoded in order, piece by piece", () => {
  it.each<[string, StreamFilter[], Buffer, Buffer, number?]>([
    ["Flate, dynamic codes", [flate()], deflateSync(text, { level: 9 }), text],
    ["Flate, fixed codes", [flate()], deflateSync(text, { strategy: constants.Z_FIXED }), text],
    ["Flate, stored blocks", [flate()], deflateSync(text, { level: 0 }), text],
    ["ASCIIHex", [{ kind: "asciiHex" }], asciiHex(text), text],
    [
      "ASCII85, zeros as z",
      [{ kind: "ascii85" }],
      ascii85(Buffer.concat([text, Buffer.alloc(9)])),
      Buffer.concat([text, Buffer.alloc(9)]),
    ],
    [
      "RunLength",
      [{ kind: "runLength" }],
      Buffer.from([2, 65, 66, 67, 254, 68, 128, 69]),
      Buffer.from("ABCDDD"),
    ],
    // The example of the format's reference: "-----A---B".
    [
      "LZW",
      [{ kind: "lzw", earlyChange: 1 }],
      Buffer.from("800b6050220c0c8501", "hex"),
      Buffer.from("-----A---B"),
    ],
    ["ASCII85 of Flate", [{ kind: "ascii85" }, flate()], ascii85(deflateSync(text)), text],
    [
      "Flate under the PNG predictor",
      [{ kind: "flate", predictor: { method: 12, colors: 1, bitsPerComponent: 8, columns: 40 } }],
      deflateSync(pngUp(text, 40)),
      text,
      // The count is the largest output: here the Flate's, a row-type byte a row more.
      205_000,
    ],
    [
      "Flate under the TIFF predictor",
      [{ kind: "flate", predictor: { method: 2, colors: 4, bitsPerComponent: 8, columns: 50 } }],
      deflateSync(tiffDifferences(text, 4, 50)),
      text,
    ],
  ])(
    "%s makes the data back, in pieces of any size",
    async (_, filters, encoded, decoded, counted) => {
      for (const size of [1, 7, 4096]) {
        const made = await decodedBytes(filters, piecesOf(encoded, size), Infinity, Infinity);
        expect(Buffer.from(made).equals(decoded), `pieces of ${size}`).toBe(true);
        const length = await decodedLength(filters, piecesOf(encoded, size), Infinity);
        expect(length).toBe(counted ?? decoded.length);
      }
    },
  );

  it("goes on where zlib stops, as the library does: length codes 286 and 287", async () => {
    // A fixed block: a zero, then code 286 (258 bytes) at distance 1, then the end.
    const block = new Bits()
      .value(1, 1)
      .value(1, 2)
      .code(0x30, 8)
      .code(0xc6, 8)
      .code(0, 5)
      .code(0, 7);
    const zlib = Buffer.concat([Buffer.from([0x78, 0x01]), block.bytes]);
    expect(() => inflateSync(zlib)).toThrow();
    const made = await decodedBytes([flate()], piecesOf(zlib, 3), Infinity, Infinity);
    expect(Buffer.from(made).equals(Buffer.alloc(259))).toBe(true);
  });

  it("reads LZW's codes past its table as the library does, and an EarlyChange no number as endless", async () => {
    // After the first code, 300 (past the table) repeats the last sequence one longer, as 258 would.
    const codes = [256, 65, 300, 301, 257];
    const bits = codes.flatMap((code) =>
      Array.from({ length: 9 }, (_, b) => (code >> (8 - b)) & 1),
    );
    const bytes = Buffer.alloc(Math.ceil(bits.length / 8));
    bits.forEach((bit, i) => (bytes[i >> 3] |= bit << (7 - (i & 7))));
    const lzw: StreamFilter = { kind: "lzw", earlyChange: 1 };
    expect(
      Buffer.from(await decodedBytes([lzw], piecesOf(bytes, 1), Infinity, Infinity)).toString(),
    ).toBe("AAAAAA");
    await expect(
      decodedLength([{ kind: "lzw", earlyChange: NaN }], piecesOf(bytes, 1), 1e9),
    ).rejects.toBeInstanceOf(PastLimit);
  });

  it("holds every filter's output to the limit, not only the last", async () => {
    // Hex of zeros halves at the end, but the Flate before it has made all of it.
    const hex = deflateSync(Buffer.alloc(8 * 1024 ** 2, 0x30));
    const filters: StreamFilter[] = [flate(), { kind: "asciiHex" }];
    await expect(
      decodedLength(filters, piecesOf(hex, 65536), 6 * 1024 ** 2),
    ).rejects.toBeInstanceOf(PastLimit);
    expect(await decodedLength(filters, piecesOf(hex, 65536), 9 * 1024 ** 2)).toBe(8 * 1024 ** 2);
  });
});

const dir = mkdtempSync(join(tmpdir(), "velmora-filters-"));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** A photo-like JPEG by ImageMagick: data no filter makes much smaller. */
const photo = new Uint8Array(
  execFileSync("/usr/bin/convert", ["-seed", "3", "-size", "200x150", "plasma:fractal", "jpg:-"]),
);
writeFileSync(join(dir, "photo.jpg"), photo);

/** `photo` through one of Ghostscript's PostScript encoding filters. */
function encodedByGhostscript(filter: string): Uint8Array {
  const out = join(dir, filter.replace(/\W/g, ""));
  execFileSync("gs", [
    "-q",
    "-dNOSAFER",
    "-dNODISPLAY",
    "-c",
    `/i (${join(dir, "photo.jpg")}) (r) file def /o (${out}) (w) file ${filter} filter def ` +
      "{ i 4096 string readstring exch o exch writestring not { exit } if } loop o closefile quit",
  ]);
  return new Uint8Array(readFileSync(out));
}

const LZW: StreamFilter = { kind: "lzw", earlyChange: 1 };

describe("a stream's data through its filters, read no further than asked", () => {
  const hex = encodedByGhostscript("/ASCIIHexEncode");
  it.each<[string, Uint8Array, StreamFilter[]]>([
    ["Flate by zlib", new Uint8Array(deflateSync(photo)), [{ kind: "flate" }]],
    ["LZW by Ghostscript", encodedByGhostscript("/LZWEncode"), [LZW]],
    ["ASCIIHex by Ghostscript", hex, [{ kind: "asciiHex" }]],
    ["ASCII85 by Ghostscript", encodedByGhostscript("/ASCII85Encode"), [{ kind: "ascii85" }]],
    [
      "RunLength by Ghostscript",
      encodedByGhostscript("0 /RunLengthEncode"),
      [{ kind: "runLength" }],
    ],
    [
      "Flate behind ASCIIHex",
      new TextEncoder().encode(Buffer.from(deflateSync(photo)).toString("hex") + ">"),
      [{ kind: "asciiHex" }, { kind: "flate" }],
    ],
  ])("%s: its first bytes, and all of it", async (_, encoded, filters) => {
    const first = await decodedPrefix(filters, piecesOf(encoded, 4096), 1000);
    expect(first.complete).toBe(false);
    expect(first.bytes.length).toBeLessThanOrEqual(1000);
    expect(first.bytes.length).toBeGreaterThan(900);
    expect(first.bytes).toEqual(photo.subarray(0, first.bytes.length));
    const whole = await decodedPrefix(filters, piecesOf(encoded, 4096), 1 << 20);
    expect(whole).toEqual({ bytes: photo, complete: true });
  });

  it("reads the first kilobytes of a Flate bomb without inflating the rest", async () => {
    // 4 GiB of zeros: one block of 64 MiB, ended on a byte and not final, said 64 times.
    const block = deflateRawSync(Buffer.alloc(64 << 20), { finishFlush: constants.Z_FULL_FLUSH });
    const bomb = new Uint8Array(
      Buffer.concat([
        Buffer.from([0x78, 0xda]),
        ...Array<Buffer>(64).fill(block),
        deflateRawSync(Buffer.alloc(0)),
      ]),
    );
    const started = performance.now();
    const first = await decodedPrefix([{ kind: "flate" }], piecesOf(bomb, 16 * 1024), 64 * 1024);
    expect(first).toEqual({ bytes: new Uint8Array(64 * 1024), complete: false });
    // Inflating all of it takes many seconds; the first kilobytes about 16 ms, bounded loosely
    // for a busy machine.
    expect(performance.now() - started).toBeLessThan(5000);
  });

  it("hands on a Flate content stream whole, piece by piece", async () => {
    const content = new TextEncoder().encode("q 1 0 0 1 0 0 cm /Im0 Do Q\n".repeat(100_000));
    const pieces: Uint8Array[] = [];
    const all = await decodedPieces(
      [{ kind: "flate" }],
      piecesOf(new Uint8Array(deflateSync(content)), 16 * 1024),
      (piece) => {
        pieces.push(piece);
        return true;
      },
    );
    expect(all).toBe(true);
    expect(pieces.length).toBeGreaterThan(1);
    expect(Buffer.concat(pieces).equals(content)).toBe(true);
  });
});
