// The character maps and standard fonts pdf.js needs for text that a PDF does not carry itself
// (CJK text in predefined CMaps, the non-embedded standard 14 fonts, form check marks in
// ZapfDingbats). Each family ships as one packed file among the page's own assets, read the
// first time a document asks for one of its members and kept for the life of the page.
import { cMapPackUrl, standardFontPackUrl } from "virtual:pdf-font-data";
import { readPack } from "./fontDataPack";

const packs = new Map<string, Promise<Map<string, Uint8Array>>>();

function loadPack(url: string): Promise<Map<string, Uint8Array>> {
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

async function packedFile(url: string, name: string): Promise<Uint8Array> {
  const file = (await loadPack(url)).get(name);
  if (!file) throw new Error(`No font data named "${name}"`);
  // Only this file's bytes: a view would take the whole pack along to the worker.
  return file.slice();
}

/** pdf.js calls `fetch` with a predefined CMap's name, such as "UniJIS-UCS2-H". */
export class PackedCMapReaderFactory {
  async fetch({ name }: { name: string }): Promise<{ cMapData: Uint8Array; isCompressed: true }> {
    return { cMapData: await packedFile(cMapPackUrl, name), isCompressed: true };
  }
}

/** pdf.js calls `fetch` with a font file's name, such as "FoxitDingbats.pfb". */
export class PackedStandardFontDataFactory {
  async fetch({ filename }: { filename: string }): Promise<Uint8Array> {
    return packedFile(standardFontPackUrl, filename);
  }
}

/**
 * What every `getDocument` is given besides the bytes. System fonts are off so that a standard
 * font is always drawn from the shipped data, the same on every machine, and the burned copy
 * looks like the original rather than like whatever font the system has.
 */
export const PDFJS_FONT_DATA = {
  CMapReaderFactory: PackedCMapReaderFactory,
  StandardFontDataFactory: PackedStandardFontDataFactory,
  useSystemFonts: false,
} as const;
