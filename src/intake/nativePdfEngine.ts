// The native PDF engine: the plugin parses the file once and sends page sizes and, as a rule,
// the page text; pages come back as PNG on demand. Taken only where a native plugin answers.
import { blobToBase64, callNativePlugin } from "../foundation/nativeBridge";
import { roundHalfUp } from "../foundation/rounding";
import { joinLineRuns, lineOfRect } from "./text/runs";
import type { TextItem } from "../model/records";
import { clampRenderScale, pdfjsEngine, readPageText } from "./pdfjs";
import type { PageScan, PdfDocument, PdfPage } from "./types";

/** Largest relative difference of the two engines' aspect ratios for which pdf.js text is used. */
export const SHAPE_TOLERANCE = 0.02;

const RENDER_CACHE_ENTRIES = 6;

export interface NativePageEntry {
  width: number;
  height: number;
  items?: TextItem[];
}

export interface PdfOpenResult {
  docId: string | number;
  textSupported?: boolean;
  numPages: number;
  pages: NativePageEntry[];
}

/**
 * pdf.js text for pages whose shape both engines agree on, one list per plugin page. Never
 * rejects: any failure leaves every page without text, and so without detections.
 */
export async function extractTextWithPdfjs(
  file: Blob,
  pages: NativePageEntry[],
): Promise<TextItem[][]> {
  try {
    return await pdfjsEngine.readText(file, async (document) => {
      const texts: TextItem[][] = [];
      for (let i = 0; i < pages.length; i++) {
        if (i >= document.numPages) {
          texts.push([]);
          continue;
        }
        const layout = await readPageText(await document.getPage(i + 1));
        const p = layout.width / layout.height;
        const q = pages[i].width / pages[i].height;
        if (Number.isFinite(p) && Number.isFinite(q) && Math.abs(p - q) / q <= SHAPE_TOLERANCE) {
          texts.push(layout.items);
        } else {
          console.warn(`Page ${i + 1}: engines disagree on page shape, skipping detection`);
          texts.push([]);
        }
      }
      return texts;
    });
  } catch (err) {
    console.warn("pdf.js text extraction failed, no auto-detection:", err);
    return pages.map(() => []);
  }
}

/**
 * The plugin's items joined into runs like the in-page engine's. The plugin gives upright
 * rectangles only, so the line of each item is read from its rectangle.
 */
function nativeRuns(entry: NativePageEntry): TextItem[] {
  const items = Array.isArray(entry.items) ? entry.items : [];
  const runs = joinLineRuns(
    items.map((item) => ({ item, line: lineOfRect(item, entry.width, entry.height) })),
  );
  // Nothing joined: the page keeps the very list the plugin sent.
  return runs.length === items.length ? items : runs;
}

export function loadImageFromUrl(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("Could not decode rendered PDF page"));
    image.src = url;
  });
}

function closeNativeDocument(docId: PdfOpenResult["docId"]): void {
  callNativePlugin("pdf_close", { docId }).catch(() => {});
}

export async function openPdfNative(file: Blob, scanPage: PageScan): Promise<PdfDocument> {
  const base64Data = await blobToBase64(file);
  const reply = await callNativePlugin<PdfOpenResult>("pdf_open", { base64Data });
  try {
    return await buildNativeDocument(file, scanPage, reply);
  } catch (err) {
    // The plugin holds the document already; release it before the open fails.
    if (reply?.docId !== undefined) closeNativeDocument(reply.docId);
    throw err;
  }
}

async function buildNativeDocument(
  file: Blob,
  scanPage: PageScan,
  reply: PdfOpenResult,
): Promise<PdfDocument> {
  const entries = reply?.pages;
  // The burn walks 1..numPages by position in `pages`: a reply that disagrees with itself would
  // silently drop or invent pages there.
  if (!Array.isArray(entries) || reply.numPages !== entries.length) {
    throw new Error("Native PDF engine sent a page list that does not match its page count");
  }
  const texts =
    reply.textSupported === false
      ? await extractTextWithPdfjs(file, entries)
      : entries.map((entry) => nativeRuns(entry));

  const { docId } = reply;
  const cache = new Map<string, string>();
  let closed = false;

  const renderPage = async (
    pageIndex: number,
    entry: NativePageEntry,
    requested = 2,
  ): Promise<HTMLCanvasElement> => {
    if (closed) throw new Error("PDF document is closed");
    const scale = clampRenderScale(entry.width, entry.height, requested);
    const key = `${pageIndex}:${roundHalfUp(scale * 1000) / 1000}`;
    let data = cache.get(key);
    if (!data) {
      const rendered = await callNativePlugin<{ data?: string }>("pdf_render_page", {
        docId,
        pageIndex,
        scale,
      });
      data = typeof rendered?.data === "string" ? rendered.data : "";
      // A render that outlives `close` must not refill the emptied cache.
      if (!closed) {
        cache.set(key, data);
        if (cache.size > RENDER_CACHE_ENTRIES) cache.delete(cache.keys().next().value!);
      }
    }
    const image = await loadImageFromUrl(`data:image/png;base64,${data}`);
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext("2d");
    if (!context) throw new Error("Could not get canvas context");
    context.drawImage(image, 0, 0);
    return canvas;
  };

  const pages: PdfPage[] = entries.map((entry, i) => {
    const textItems = texts[i] ?? [];
    return {
      pageNumber: i + 1,
      width: entry.width,
      height: entry.height,
      textItems,
      detectedBoxes: scanPage(textItems, i + 1),
      renderPage: (scale?: number) => renderPage(i, entry, scale),
    };
  });

  return {
    numPages: reply.numPages,
    pages,
    engine: "native",
    close: () => {
      if (closed) return;
      closed = true;
      cache.clear();
      closeNativeDocument(docId);
    },
  };
}
