import { describe, expect, it } from "vitest";
import { readPack, writePack } from "./fontDataPack";

const bytes = (...values: number[]) => Uint8Array.from(values);

describe("font data packs", () => {
  it("give every file back byte for byte under its name, an empty one included", () => {
    const files: [string, Uint8Array][] = [
      ["UniJIS-UCS2-H", bytes(0xe0, 1, 2, 3)],
      ["Adobe-Japan1-UCS2", bytes(9, 8, 7)],
      ["empty", bytes()],
      ["FoxitDingbats.pfb", new Uint8Array(70_000).map((_, i) => i % 251)],
    ];
    const pack = writePack(files);
    const read = readPack(pack);
    expect([...read.keys()]).toEqual(files.map(([name]) => name));
    for (const [name, content] of files) expect(read.get(name)).toEqual(content);
    // A pack read from the middle of a larger buffer works the same.
    const padded = new Uint8Array(pack.length + 16);
    padded.set(pack, 8);
    expect(readPack(padded.subarray(8, 8 + pack.length)).get("Adobe-Japan1-UCS2")).toEqual(
      bytes(9, 8, 7),
    );
  });

  it.each<[string, (pack: Uint8Array) => Uint8Array]>([
    ["an empty file", () => bytes()],
    ["another signature", (pack) => Uint8Array.from(pack, (b, i) => (i === 0 ? 0x58 : b))],
    ["a file cut inside its data", (pack) => pack.subarray(0, pack.length - 1)],
    ["a file cut inside its index", (pack) => pack.subarray(0, 12)],
    ["an index that is not JSON", (pack) => Uint8Array.from(pack, (b, i) => (i === 8 ? 0x7b : b))],
  ])("refuse %s", (_case, damage) => {
    const pack = writePack([["UniJIS-UCS2-H", bytes(1, 2, 3, 4)]]);
    expect(() => readPack(damage(pack))).toThrow(/^Not a font data pack/);
  });
});
