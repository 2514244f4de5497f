// The binary data pdf.js reads on request: the character maps for text that a PDF does not carry
// itself (CJK text in predefined CMaps), the standard fonts (the non-embedded standard 14, form
// check marks in ZapfDingbats), and the WebAssembly image decoders (JPEG 2000, JBIG2 and CCITT
// fax, ICC colour). Each family ships as one packed file among the page's own assets, read the
// first time a document asks for one of its members and kept for the life of the page.
import { cMapPackUrl, standardFontPackUrl, wasmPackUrl } from "virtual:pdf-font-data";
import { readPack } from "../../fontDataPack";

/** The pack that holds each kind of file pdf.js asks for. */
const PACK_OF_KIND: Record<string, string> = {
  cMapUrl: cMapPackUrl,
  standardFontDataUrl: standardFontPackUrl,
  wasmUrl: wasmPackUrl,
};

/**
 * pdf.js calls `fetch` with the kind of file and its name: a CMap such as "UniJIS-UCS2-H.bcmap",
 * a font such as "FoxitDingbats.pfb", a decoder such as "openjpeg.wasm". The library makes one
 * of these for every document; the packs read are shared by all of them.
 */
export class PackedBinaryDataFactory {
  private static readonly packs = new Map<string, Promise<Map<string, Uint8Array>>>();

  private static loadPack(url: string): Promise<Map<string, Uint8Array>> {
    const packs = PackedBinaryDataFactory.packs;
    let pack = packs.get(url);
    if (!pack) {
      pack = (async () => {
        const response = await fetch(url);
        if (!response.ok) throw new Error(`Font data ${url} answered ${response.status}`);
        return readPack(new Uint8Array(await response.arrayBuffer()));
      })();
      // A failed read is not remembered: the next document that asks tries again.
      pack.catch(() => packs.delete(url));
      packs.set(url, pack);
    }
    return pack;
  }

  async fetch({ kind, filename }: { kind: string; filename: string }): Promise<Uint8Array> {
    const url = PACK_OF_KIND[kind];
    if (!url) throw new Error(`No font data of the kind "${kind}"`);
    const file = (await PackedBinaryDataFactory.loadPack(url)).get(filename);
    if (!file) throw new Error(`No font data named "${filename}"`);
    // Only this file's bytes: a view would take the whole pack along to the worker.
    return file.slice();
  }
}

/**
 * What every `getDocument` is given besides the bytes. System fonts are off so that a standard
 * font is always drawn from the shipped data, the same on every machine, and the burned copy
 * looks like the original rather than like whatever font the system has. The worker asks the
 * page for every file (no fetch of its own), so the packs are read once for all workers.
 */
export const PDFJS_FONT_DATA = {
  BinaryDataFactory: PackedBinaryDataFactory,
  useWorkerFetch: false,
  useSystemFonts: false,
} as const;
