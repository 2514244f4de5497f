// Browser side: a PdfDocument over pdf.js for burn tests and benchmarks, standing in for the
// application's opener. Pages render white-filled, forms drawn, within the engine's limits.
import * as pdfjs from "pdfjs-dist";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import type { PdfDocument, PdfPage } from "../../src/intake/types";

pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;

function clampScale(width: number, height: number, scale: number) {
  let s = scale > 0 ? scale : 2;
  s = Math.min(s, 4096 / Math.max(width, height));
  return Math.min(s, Math.sqrt(16_000_000 / (width * height)));
}

export async function openTestPdf(bytes: Uint8Array): Promise<PdfDocument> {
  const doc = await pdfjs.getDocument({ data: bytes }).promise;
  const pages: PdfPage[] = [];
  for (let n = 1; n <= doc.numPages; n++) {
    const page = await doc.getPage(n);
    const { width, height } = page.getViewport({ scale: 1 });
    pages.push({
      pageNumber: n,
      width,
      height,
      detectedBoxes: [],
      textItems: [],
      async renderPage(requested = 2) {
        const viewport = page.getViewport({ scale: clampScale(width, height, requested) });
        const canvas = document.createElement("canvas");
        canvas.width = Math.floor(viewport.width);
        canvas.height = Math.floor(viewport.height);
        const ctx = canvas.getContext("2d")!;
        ctx.fillStyle = "#ffffff";
        ctx.fillRect(0, 0, canvas.width, canvas.height);
        await page.render({
          canvasContext: ctx,
          viewport,
          annotationMode: pdfjs.AnnotationMode.ENABLE_STORAGE,
        }).promise;
        return canvas;
      },
    });
  }
  let closed = false;
  return {
    numPages: doc.numPages,
    pages,
    engine: "pdfjs",
    close() {
      if (closed) return;
      closed = true;
      void doc.destroy();
    },
  };
}

export async function pageTextCount(bytes: Uint8Array): Promise<number> {
  const doc = await pdfjs.getDocument({ data: bytes }).promise;
  let count = 0;
  for (let n = 1; n <= doc.numPages; n++) {
    const text = await (await doc.getPage(n)).getTextContent();
    count += text.items.length;
  }
  await doc.destroy();
  return count;
}
