import { constants, deflateSync, inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { ascii85, asciiHex, pngUp } from "./bombs.testing";
import { decodedBytes, decodedLength, PastLimit, type StreamFilter } from "./streamFilters";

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
