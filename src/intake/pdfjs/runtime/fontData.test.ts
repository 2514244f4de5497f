import { afterEach, describe, expect, it, vi } from "vitest";
import { writePack } from "../../fontDataPack";

const CMAPS = writePack([
  ["UniJIS-UCS2-H.bcmap", Uint8Array.from([1, 2, 3])],
  ["Adobe-Japan1-UCS2.bcmap", Uint8Array.from([4, 5])],
]);
const FONTS = writePack([["FoxitDingbats.pfb", Uint8Array.from([6, 7, 8, 9])]]);
const WASM = writePack([["openjpeg.wasm", Uint8Array.from([0, 0x61, 0x73, 0x6d])]]);

/** A fresh copy of the module (its packs are kept for the page's life) over a fake network. */
async function fontData(answer: (url: string) => Response) {
  vi.resetModules();
  const fetched: string[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => {
      fetched.push(url);
      return answer(url);
    }),
  );
  const module = await import("./fontData");
  return { ...module, fetched };
}

const packs = (url: string) =>
  new Response(url.includes("cmaps") ? CMAPS : url.includes("wasm") ? WASM : FONTS, {
    status: 200,
  });

afterEach(() => vi.unstubAllGlobals());

describe("the packed font data reader", () => {
  it("reads each pack once, on the first request for one of its files", async () => {
    const { PackedBinaryDataFactory, fetched } = await fontData(packs);
    const data = new PackedBinaryDataFactory();
    expect(fetched).toEqual([]);

    const [first, second] = await Promise.all([
      data.fetch({ kind: "cMapUrl", filename: "UniJIS-UCS2-H.bcmap" }),
      data.fetch({ kind: "cMapUrl", filename: "Adobe-Japan1-UCS2.bcmap" }),
    ]);
    expect(first).toEqual(Uint8Array.from([1, 2, 3]));
    expect(second).toEqual(Uint8Array.from([4, 5]));
    expect(fetched).toEqual(["/@pdf-font-data/pdf-cmaps.bin"]);
    // Only the file itself travels to the worker, not the pack it sits in.
    expect(first.buffer.byteLength).toBe(3);

    expect(
      await data.fetch({ kind: "standardFontDataUrl", filename: "FoxitDingbats.pfb" }),
    ).toEqual(Uint8Array.from([6, 7, 8, 9]));
    expect(await data.fetch({ kind: "wasmUrl", filename: "openjpeg.wasm" })).toHaveLength(4);
    await new PackedBinaryDataFactory().fetch({ kind: "cMapUrl", filename: "UniJIS-UCS2-H.bcmap" });
    expect(fetched).toEqual([
      "/@pdf-font-data/pdf-cmaps.bin",
      "/@pdf-font-data/pdf-standard-fonts.bin",
      "/@pdf-font-data/pdf-wasm.bin",
    ]);
  });

  it("fails a request for a name or kind it lacks, and the pack stays usable", async () => {
    const { PackedBinaryDataFactory } = await fontData(packs);
    const data = new PackedBinaryDataFactory();
    await expect(data.fetch({ kind: "cMapUrl", filename: "Nonexistent-H.bcmap" })).rejects.toThrow(
      'No font data named "Nonexistent-H.bcmap"',
    );
    await expect(data.fetch({ kind: "iccUrl", filename: "x.icc" })).rejects.toThrow(
      /kind "iccUrl"/,
    );
    expect(await data.fetch({ kind: "cMapUrl", filename: "UniJIS-UCS2-H.bcmap" })).toHaveLength(3);
  });

  it("tries a pack again after a failed read", async () => {
    let answers = 0;
    const { PackedBinaryDataFactory, fetched } = await fontData((url) =>
      answers++ === 0 ? new Response("gone", { status: 404 }) : packs(url),
    );
    const data = new PackedBinaryDataFactory();
    const read = () => data.fetch({ kind: "cMapUrl", filename: "UniJIS-UCS2-H.bcmap" });
    await expect(read()).rejects.toThrow(/answered 404/);
    expect(await read()).toHaveLength(3);
    expect(fetched).toHaveLength(2);
  });
});
