// Packs pdf.js's CMaps, standard fonts and WebAssembly decoders into one file each at build time
// (dist/ gets assets/pdf-cmaps-{hash}.bin, assets/pdf-standard-fonts-{hash}.bin and
// assets/pdf-wasm-{hash}.bin), and gives the front end their addresses as the module
// "virtual:pdf-font-data". The dev server serves the same packs.
import { readdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";
import { writePack } from "../src/intake/fontDataPack.ts";

const MODULE_ID = "virtual:pdf-font-data";
const RESOLVED_ID = "\0" + MODULE_ID;
const DEV_PREFIX = "/@pdf-font-data/";

interface PackSource {
  /** Export name in the virtual module. */
  exportName: string;
  /** Emitted file name, before the build adds its content hash. */
  fileName: string;
  folder: string;
  /** Name inside the pack for a file of the folder; null leaves the file out. */
  entryName: (file: string) => string | null;
}

function pdfjsFolder(name: string): string {
  const require = createRequire(import.meta.url);
  return join(dirname(require.resolve("pdfjs-dist/package.json")), name);
}

const SOURCES: PackSource[] = [
  {
    exportName: "cMapPackUrl",
    fileName: "pdf-cmaps.bin",
    folder: "cmaps",
    // Under the names pdf.js asks for, such as "UniJIS-UCS2-H.bcmap".
    entryName: (file) => (file.endsWith(".bcmap") ? file : null),
  },
  {
    exportName: "standardFontPackUrl",
    fileName: "pdf-standard-fonts.bin",
    folder: "standard_fonts",
    // The font files under the names pdf.js asks for, their licences beside them.
    entryName: (file) => file,
  },
  {
    exportName: "wasmPackUrl",
    fileName: "pdf-wasm.bin",
    folder: "wasm",
    // The image decoders and the colour manager with their licences. The scripting engine and
    // the decoders' script fallbacks are left out: scripts never run, and the fallbacks would
    // be imported from an address of their own, which the page does not serve.
    entryName: (file) =>
      WASM_DECODERS.includes(file) || (file.startsWith("LICENSE_") && !file.includes("QUICKJS"))
        ? file
        : null,
  },
];

const WASM_DECODERS = ["openjpeg.wasm", "jbig2.wasm", "qcms_bg.wasm"];

function buildPack(source: PackSource): Uint8Array {
  const folder = pdfjsFolder(source.folder);
  const files: [string, Uint8Array][] = [];
  for (const file of readdirSync(folder).sort()) {
    const name = source.entryName(file);
    if (name !== null) files.push([name, readFileSync(join(folder, file))]);
  }
  if (files.length === 0) throw new Error(`pdf font data: nothing to pack in ${folder}`);
  return writePack(files);
}

export function pdfFontData(): Plugin {
  const built = new Map<string, Uint8Array>();
  const packFor = (source: PackSource) => {
    let pack = built.get(source.fileName);
    if (!pack) built.set(source.fileName, (pack = buildPack(source)));
    return pack;
  };
  let serving = true;
  const references = new Map<string, string>();

  return {
    name: "velmora-pdf-font-data",
    configResolved(config) {
      serving = config.command === "serve";
    },
    buildStart() {
      if (serving) return;
      for (const source of SOURCES) {
        references.set(
          source.exportName,
          this.emitFile({ type: "asset", name: source.fileName, source: packFor(source) }),
        );
      }
    },
    resolveId(id) {
      return id === MODULE_ID ? RESOLVED_ID : null;
    },
    load(id) {
      if (id !== RESOLVED_ID) return null;
      return SOURCES.map((source) => {
        const url = serving
          ? JSON.stringify(DEV_PREFIX + source.fileName)
          : `import.meta.ROLLUP_FILE_URL_${references.get(source.exportName)}`;
        return `export const ${source.exportName} = ${url};`;
      }).join("\n");
    },
    configureServer(server) {
      server.middlewares.use((request, response, next) => {
        const source = SOURCES.find((s) => request.url === DEV_PREFIX + s.fileName);
        if (!source) return next();
        response.setHeader("Content-Type", "application/octet-stream");
        response.end(packFor(source));
      });
    },
  };
}
