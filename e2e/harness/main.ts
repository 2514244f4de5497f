// Reaches the front end's modules from the browser tests and benchmarks without the app's screens,
// opening files as the app does. Built with the production configuration into its own folder,
// never into dist/.
import { getNativeCapabilities } from "../../src/foundation/nativeBridge";
import { handOutFile, saveToDevice } from "../../src/foundation/shareSave";
import type { RedactionStyle } from "../../src/model/records";
import { openScannedPdf } from "../../src/screens/services";
import { detectOnPage } from "../../src/detection/scan";
import { pdfjsEngine, readPageText } from "../../src/intake/pdfjs";
import type { RedactionBox, TextItem } from "../../src/model/records";
import type { PdfDocument } from "../../src/intake/types";

export interface HarnessError {
  name: string;
  message: string;
}

const documents: PdfDocument[] = [];
const canvases: HTMLCanvasElement[] = [];

function bytesOf(base64: string): Uint8Array<ArrayBuffer> {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/**
 * SHA-256 of every page's size, text runs and boxes, box ids without their time and random
 * tail: equal for two opens exactly when they found the same things in the same order.
 */
async function resultFingerprint(
  pages: { width: number; height: number; textItems: TextItem[]; detectedBoxes: RedactionBox[] }[],
): Promise<string> {
  const stable = pages.map(({ width, height, textItems, detectedBoxes }) => ({
    width,
    height,
    textItems,
    detectedBoxes: detectedBoxes.map((box) => ({ ...box, id: box.id.split("-", 3).join("-") })),
  }));
  const bytes = new TextEncoder().encode(JSON.stringify(stable));
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return [...digest].map((b) => b.toString(16).padStart(2, "0")).join("");
}

function failure(err: unknown): { error: HarnessError } {
  const { name, message } = (err ?? {}) as Partial<HarnessError>;
  return { error: { name: String(name ?? typeof err), message: String(message ?? err) } };
}

const harness = {
  loadPdfjs: async () => {
    await pdfjsEngine.library();
  },
  /** What the start screen does while idle: the library loaded and its worker started. */
  preloadPdfjs: () => pdfjsEngine.preload(),
  capabilities: () => getNativeCapabilities(),

  /** Opens a PDF given as Base64 or fetched from a URL; the document stays open under its id. */
  async open(source: { base64?: string; url?: string }, style: RedactionStyle = "blackout") {
    try {
      const blob = source.url
        ? await (await fetch(source.url)).blob()
        : new Blob([bytesOf(source.base64 ?? "")], { type: "application/pdf" });
      const started = performance.now();
      const doc = await openScannedPdf(blob, style);
      const openMs = performance.now() - started;
      documents.push(doc);
      return {
        id: documents.length - 1,
        openMs,
        numPages: doc.numPages,
        engine: doc.engine,
        pages: doc.pages.map(({ pageNumber, width, height, textItems, detectedBoxes }) => ({
          pageNumber,
          width,
          height,
          textItems,
          detectedBoxes,
        })),
      };
    } catch (err) {
      return failure(err);
    }
  },

  /** Opens and keeps only the timing, so large documents do not cross into the test. */
  async openTimed(url: string) {
    const opened = await harness.open({ url });
    if ("error" in opened) return opened;
    const fingerprint = await resultFingerprint(opened.pages);
    return { id: opened.id, openMs: opened.openMs, numPages: opened.numPages, fingerprint };
  },

  /**
   * The steps of an in-page open timed apart (milliseconds), one page after another with nothing
   * read ahead, for the benchmarks; its fingerprint is the reference the real open must match.
   */
  async profileOpen(url: string, style: RedactionStyle = "blackout") {
    await pdfjsEngine.library();
    const blob = await (await fetch(url)).blob();
    const started = performance.now();
    const times = { document: 0, getPage: 0, text: 0, detect: 0 };
    // The open's own options (font data, XFA), so that the two readings can agree.
    const pages = await pdfjsEngine.readText(blob, async (pdf) => {
      times.document = performance.now() - started;
      const read = [];
      for (let pageNumber = 1; pageNumber <= pdf.numPages; pageNumber++) {
        const t0 = performance.now();
        const page = await pdf.getPage(pageNumber);
        const t1 = performance.now();
        const layout = await readPageText(page);
        const t2 = performance.now();
        const detectedBoxes = detectOnPage(layout.items, pageNumber, style);
        times.getPage += t1 - t0;
        times.text += t2 - t1;
        times.detect += performance.now() - t2;
        read.push({
          width: layout.width,
          height: layout.height,
          textItems: layout.items,
          detectedBoxes,
        });
      }
      return read;
    });
    return { ...times, fingerprint: await resultFingerprint(pages) };
  },

  /** Renders pages first..last one after another at `scale`; yields each render's time. */
  async timeRenders(id: number, first: number, last: number, scale = 2) {
    const times: number[] = [];
    for (let n = first; n <= last; n++) {
      const started = performance.now();
      const canvas = await documents[id].pages[n - 1].renderPage(scale);
      times.push(performance.now() - started);
      [canvas.width, canvas.height] = [0, 0];
    }
    return times;
  },

  /** Renders a page and keeps the canvas; yields its index and size. */
  async render(id: number, pageNumber: number, scale?: number) {
    try {
      const canvas = await documents[id].pages[pageNumber - 1].renderPage(scale);
      canvases.push(canvas);
      return { canvas: canvases.length - 1, width: canvas.width, height: canvas.height };
    } catch (err) {
      return failure(err);
    }
  },

  sameCanvas: (a: number, b: number) => canvases[a] === canvases[b],

  /** Bounds of the non-white pixels inside a region, all in percent of the canvas. */
  inkBounds(index: number, region = { x: 0, y: 0, w: 100, h: 100 }) {
    const canvas = canvases[index];
    const x0 = Math.floor((region.x / 100) * canvas.width);
    const y0 = Math.floor((region.y / 100) * canvas.height);
    const w = Math.max(1, Math.ceil((region.w / 100) * canvas.width));
    const h = Math.max(1, Math.ceil((region.h / 100) * canvas.height));
    const { data } = canvas.getContext("2d")!.getImageData(x0, y0, w, h);
    let [left, top, right, bottom, inked] = [Infinity, Infinity, -Infinity, -Infinity, 0];
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const i = (y * w + x) * 4;
        if (data[i] + data[i + 1] + data[i + 2] > 600) continue;
        inked++;
        [left, top] = [Math.min(left, x), Math.min(top, y)];
        [right, bottom] = [Math.max(right, x + 1), Math.max(bottom, y + 1)];
      }
    }
    if (!inked) return null;
    const pctX = (px: number) => ((x0 + px) / canvas.width) * 100;
    const pctY = (px: number) => ((y0 + px) / canvas.height) * 100;
    return { x: pctX(left), y: pctY(top), right: pctX(right), bottom: pctY(bottom), inked };
  },

  releaseCanvases() {
    for (const canvas of canvases.splice(0)) [canvas.width, canvas.height] = [0, 0];
  },

  close(id: number) {
    documents[id].close();
  },
  closeAll() {
    for (const doc of documents) doc.close();
  },
  /** What a reset of the studio does once every document is closed. */
  releasePdfEngine: () => pdfjsEngine.release(),
  closeTwice(id: number) {
    documents[id].close();
    documents[id].close();
  },

  handOutFile: (base64: string, filename: string, type: string) =>
    handOutFile(new Blob([bytesOf(base64)], type ? { type } : {}), filename),
  saveToDevice: (base64: string, filename: string, type: string, isImage: boolean) =>
    saveToDevice(new Blob([bytesOf(base64)], type ? { type } : {}), filename, isImage),
};

export type Harness = typeof harness;

declare global {
  interface Window {
    harness: Harness;
  }
}

window.harness = harness;
document.body.dataset.ready = "true";
