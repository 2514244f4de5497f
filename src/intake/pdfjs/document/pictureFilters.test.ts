import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { constants, deflateRawSync, deflateSync } from "node:zlib";
import { afterAll, describe, expect, it } from "vitest";
import { decodedPieces, decodedPrefix, knownFilters, type StreamFilter } from "./pictureFilters";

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

const LZW: StreamFilter = { name: "lzw", earlyChange: true };

describe("a stream's data through its filters, read no further than asked", () => {
  const hex = encodedByGhostscript("/ASCIIHexEncode");
  it.each<[string, Uint8Array, StreamFilter[]]>([
    ["Flate by zlib", new Uint8Array(deflateSync(photo)), [{ name: "flate" }]],
    ["LZW by Ghostscript", encodedByGhostscript("/LZWEncode"), [LZW]],
    ["ASCIIHex by Ghostscript", hex, [{ name: "asciiHex" }]],
    ["ASCII85 by Ghostscript", encodedByGhostscript("/ASCII85Encode"), [{ name: "ascii85" }]],
    [
      "RunLength by Ghostscript",
      encodedByGhostscript("0 /RunLengthEncode"),
      [{ name: "runLength" }],
    ],
    [
      "Flate behind ASCIIHex",
      new TextEncoder().encode(Buffer.from(deflateSync(photo)).toString("hex") + ">"),
      [{ name: "asciiHex" }, { name: "flate" }],
    ],
  ])("%s: its first bytes, and all of it", async (_, encoded, filters) => {
    const first = await decodedPrefix(encoded, filters, 1000);
    expect(first.complete).toBe(false);
    expect(first.bytes.length).toBeLessThanOrEqual(1000);
    expect(first.bytes.length).toBeGreaterThan(900);
    expect(first.bytes).toEqual(photo.subarray(0, first.bytes.length));
    const whole = await decodedPrefix(encoded, filters, 1 << 20);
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
    const first = await decodedPrefix(bomb, [{ name: "flate" }], 64 * 1024);
    expect(first).toEqual({ bytes: new Uint8Array(64 * 1024), complete: false });
    // Inflating all of it takes many seconds; the first kilobytes about 16 ms, bounded loosely
    // for a busy machine.
    expect(performance.now() - started).toBeLessThan(5000);
  });

  it("hands on a Flate content stream whole, piece by piece", async () => {
    const content = new TextEncoder().encode("q 1 0 0 1 0 0 cm /Im0 Do Q\n".repeat(100_000));
    const pieces: Uint8Array[] = [];
    const all = await decodedPieces(
      new Uint8Array(deflateSync(content)),
      [{ name: "flate" }],
      (piece) => {
        pieces.push(piece);
        return true;
      },
    );
    expect(all).toBe(true);
    expect(pieces.length).toBeGreaterThan(1);
    expect(Buffer.concat(pieces).equals(content)).toBe(true);
  });

  it.each<[string, string[], (object | null)[], StreamFilter[] | null]>([
    ["abbreviated names", ["AHx", "Fl"], [], [{ name: "asciiHex" }, { name: "flate" }]],
    [
      "LZW without early change",
      ["LZWDecode"],
      [{ earlyChange: 0 }],
      [{ name: "lzw", earlyChange: false }],
    ],
    ["a Flate filter with a predictor", ["FlateDecode"], [{ predictor: 12 }], null],
    ["a filter of another kind", ["Crypt", "FlateDecode"], [], null],
  ])("knows %s", (_, names, parameters, expected) => {
    expect(knownFilters(names, parameters)).toEqual(expected);
  });
});
