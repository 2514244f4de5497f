// pdf.js as its own documentation sets it up, run from the dev server: the CMaps, standard
// fonts and decoders fetched file by file from the library's folders (or not given at all). What the studio
// draws through its packed font data is compared with this.
import * as pdfjs from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";

const LIBRARY = "/node_modules/pdfjs-dist/";

export interface GrayRaster {
  width: number;
  height: number;
  /** One byte per pixel, row by row, as Base64. */
  gray: string;
}

/** Page 1 at scale 2 on white, as grey levels. */
export async function renderReference(base64: string, withFontData: boolean): Promise<GrayRaster> {
  pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;
  const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const fontData = withFontData
    ? {
        cMapUrl: LIBRARY + "cmaps/",
        cMapPacked: true,
        standardFontDataUrl: LIBRARY + "standard_fonts/",
        wasmUrl: LIBRARY + "wasm/",
        useSystemFonts: false,
      }
    : {};
  const task = pdfjs.getDocument({ data, ...fontData });
  try {
    const page = await (await task.promise).getPage(1);
    const viewport = page.getViewport({ scale: 2 });
    const canvas = document.createElement("canvas");
    canvas.width = Math.round(viewport.width);
    canvas.height = Math.round(viewport.height);
    const context = canvas.getContext("2d")!;
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    await page.render({
      canvas,
      viewport,
      annotationMode: pdfjs.AnnotationMode.ENABLE,
    }).promise;
    const { data: rgba } = context.getImageData(0, 0, canvas.width, canvas.height);
    const gray = new Uint8Array(canvas.width * canvas.height);
    for (let i = 0; i < gray.length; i++) {
      gray[i] = Math.round(0.299 * rgba[i * 4] + 0.587 * rgba[i * 4 + 1] + 0.114 * rgba[i * 4 + 2]);
    }
    let text = "";
    for (let i = 0; i < gray.length; i += 0x8000) {
      text += String.fromCharCode(...gray.subarray(i, i + 0x8000));
    }
    return { width: canvas.width, height: canvas.height, gray: btoa(text) };
  } finally {
    await task.destroy();
  }
}
