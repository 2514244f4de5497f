import { afterEach, describe, expect, it, vi } from "vitest";
import { writePack } from "./fontDataPack";

const CMAPS = writePack([
  ["UniJIS-UCS2-H", Uint8Array.from([1, 2, 3])],
  ["Adobe-Japan1-UCS2", Uint8Array.from([4, 5])],
]);
const FONTS = writePack([["FoxitDingbats.pfb", Uint8Array.from([6, 7, 8, 9])]]);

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
  const module = await import("./pdfFontData");
  return { ...module, fetched };
}

const packs = (url: string) => new Response(url.includes("cmaps") ? CMAPS : FONTS, { status: 200 });

afterEach(() => vi.unstubAllGlobals());

describe("the packed font data readers", () => {
  it("read each pack once, on the first request for one of its files", async () => {
    const { PackedCMapReaderFactory, PackedStandardFontDataFactory, fetched } =
      await fontData(packs);
    const cMaps = new PackedCMapReaderFactory();
    const fonts = new PackedStandardFontDataFactory();
    expect(fetched).toEqual([]);

    const [first, second] = await Promise.all([
      cMaps.fetch({ name: "UniJIS-UCS2-H" }),
      cMaps.fetch({ name: "Adobe-Japan1-UCS2" }),
    ]);
    expect(first).toEqual({ cMapData: Uint8Array.from([1, 2, 3]), isCompressed: true });
    expect(second.cMapData).toEqual(Uint8Array.from([4, 5]));
    expect(fetched).toEqual(["/@pdf-font-data/pdf-cmaps.bin"]);
    // Only the file itself travels to the worker, not the pack it sits in.
    expect(first.cMapData.buffer.byteLength).toBe(3);

    expect(await fonts.fetch({ filename: "FoxitDingbats.pfb" })).toEqual(
      Uint8Array.from([6, 7, 8, 9]),
    );
    await new PackedCMapReaderFactory().fetch({ name: "UniJIS-UCS2-H" });
    expect(fetched).toEqual([
      "/@pdf-font-data/pdf-cmaps.bin",
      "/@pdf-font-data/pdf-standard-fonts.bin",
    ]);
  });

  it("fail a request for a name the pack lacks, and the pack stays usable", async () => {
    const { PackedCMapReaderFactory } = await fontData(packs);
    const cMaps = new PackedCMapReaderFactory();
    await expect(cMaps.fetch({ name: "Nonexistent-H" })).rejects.toThrow(
      'No font data named "Nonexistent-H"',
    );
    expect((await cMaps.fetch({ name: "UniJIS-UCS2-H" })).cMapData).toHaveLength(3);
  });

  it("try a pack again after a failed read", async () => {
    let answers = 0;
    const { PackedCMapReaderFactory, fetched } = await fontData((url) =>
      answers++ === 0 ? new Response("gone", { status: 404 }) : packs(url),
    );
    const cMaps = new PackedCMapReaderFactory();
    await expect(cMaps.fetch({ name: "UniJIS-UCS2-H" })).rejects.toThrow(/answered 404/);
    expect((await cMaps.fetch({ name: "UniJIS-UCS2-H" })).cMapData).toHaveLength(3);
    expect(fetched).toHaveLength(2);
  });
});
