// Browser side of the burn benchmark: opens a PDF, burns it with boxes on every page and
// reports the time, per-page progress times and the peak JS heap seen while it ran.
import type { RedactionBox } from "../src/model/records";
import { createPageEncoderPool } from "../src/burn/pageEncoderPool";
import { burnPdf, type PageEncoding } from "../src/burn/pdfWriter";
import { boxesReachingInk } from "../src/detection/inkReach";
import { openTestPdf } from "../e2e/burn/testDocuments";

interface MemoryInfo {
  usedJSHeapSize: number;
}

function heapNow(): number {
  return (performance as unknown as { memory?: MemoryInfo }).memory?.usedJSHeapSize ?? 0;
}

/**
 * Three boxes a page: drawn zones, or (`text`) suggested text boxes over the paragraphs, whose
 * edges cut the glyphs so that the burn grows every one of them over its page's ink.
 */
export type BenchBoxes = "zones" | "text";

function boxesFor(pages: number, kind: BenchBoxes): RedactionBox[] {
  const boxes: RedactionBox[] = [];
  for (let page = 1; page <= pages; page++) {
    for (const [i, style] of (["blackout", "mosaic", "blur"] as const).entries()) {
      boxes.push({
        id: `b${page}-${i}`,
        refCode: kind === "text" ? "SSN" : "CZ-01",
        category: kind === "text" ? "identity" : "custom",
        type: kind === "text" ? "ssn" : "custom",
        label: "Zone",
        valuePreview: "",
        bbox: { x: 10, y: 10 + i * 25, w: 40, h: 4 },
        active: true,
        page,
        style,
      });
    }
  }
  return boxes;
}

async function toBase64(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

/**
 * `sampleHeap` reads the heap every 5 ms for the peak; the precise reading costs the page's
 * script thread about half a millisecond each time, so timed runs leave it off.
 */
export async function runBurn(
  pdfBase64: string,
  pageEncoding: PageEncoding,
  keepOutput = false,
  sampleHeap = true,
  boxes: BenchBoxes = "zones",
) {
  const bytes = Uint8Array.from(atob(pdfBase64), (c) => c.charCodeAt(0));
  const source = await openTestPdf(bytes);
  // warm the page renderer so the first page does not carry start-up costs, and start the
  // encoding workers and open the burn's copy as the studio does while a PDF is open and idle
  const warm = await source.pages[0].renderPage(2);
  warm.width = 0;
  warm.height = 0;
  source.prepareForBurn?.();
  const pageEncoders = createPageEncoderPool();
  await pageEncoders.warm();
  // start from a collected heap so the peak shows what the burn itself holds
  (globalThis as { gc?: () => void }).gc?.();
  const baseline = heapNow();
  let peak = baseline;
  const sampler = sampleHeap ? setInterval(() => (peak = Math.max(peak, heapNow())), 5) : undefined;
  const marks: number[] = [];
  const started = performance.now();
  let blob: Blob | null = await burnPdf(
    source,
    boxesFor(source.numPages, boxes),
    () => marks.push(performance.now() - started),
    { reachInk: boxesReachingInk, pageEncoders, pageEncoding },
  );
  const ms = performance.now() - started;
  clearInterval(sampler);
  peak = Math.max(peak, heapNow());
  const outputBytes = blob.size;
  const output = keepOutput ? await toBase64(blob) : undefined;
  blob = null;
  pageEncoders.endWarm();
  // The burn's last promise chains still hold its document for a moment after it returns;
  // the heap is read once they have let go, so that it shows what is kept, not what is leaving.
  await new Promise((resolve) => setTimeout(resolve, 200));
  const gc = (globalThis as { gc?: () => void }).gc;
  gc?.();
  const retainedHeap = heapNow();
  source.close();
  await new Promise((resolve) => setTimeout(resolve, 50));
  gc?.();
  const closedHeap = heapNow();
  return {
    pages: source.numPages,
    ms,
    marks,
    outputBytes,
    baselineHeap: baseline,
    peakHeap: peak,
    retainedHeap,
    closedHeap,
    output,
  };
}

/** Where one page's time goes when every stage runs on the script thread, one after another. */
export async function profileStages(pdfBase64: string) {
  const { applyRedactionsToCanvas } = await import("../src/burn/painter");
  const { chooseRowFilter, filterRows, deflate, isNeutral } =
    await import("../src/burn/pageEncoding");
  const bytes = Uint8Array.from(atob(pdfBase64), (c) => c.charCodeAt(0));
  const source = await openTestPdf(bytes);
  const boxes = boxesFor(source.numPages, "zones");
  const totals = {
    render: 0,
    paint: 0,
    snapshot: 0,
    readBack: 0,
    neutral: 0,
    chooseFilter: 0,
    filter: 0,
    deflate: 0,
    png: 0,
  };
  for (const page of source.pages) {
    let t = performance.now();
    const canvas = await page.renderPage(2);
    totals.render += performance.now() - t;
    t = performance.now();
    applyRedactionsToCanvas(
      canvas,
      boxes.filter((box) => box.page === page.pageNumber),
    );
    totals.paint += performance.now() - t;
    t = performance.now();
    (await createImageBitmap(canvas)).close();
    totals.snapshot += performance.now() - t;
    t = performance.now();
    const pixels = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height);
    totals.readBack += performance.now() - t;
    t = performance.now();
    const colours = isNeutral(pixels.data) ? 1 : 3;
    totals.neutral += performance.now() - t;
    t = performance.now();
    const filter = await chooseRowFilter(pixels.data, pixels.width, pixels.height, colours);
    totals.chooseFilter += performance.now() - t;
    t = performance.now();
    const { width, height } = pixels;
    const filtered = filterRows(pixels.data, width, height, filter, 0, height, colours);
    totals.filter += performance.now() - t;
    t = performance.now();
    await deflate(filtered);
    totals.deflate += performance.now() - t;
    t = performance.now();
    await new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
    totals.png += performance.now() - t;
    canvas.width = 0;
    canvas.height = 0;
  }
  source.close();
  const perPage = Object.fromEntries(
    Object.entries(totals).map(([stage, ms]) => [stage, ms / source.numPages]),
  );
  return perPage as typeof totals;
}

/** The heap after rendering every page once and dropping the rasters: what the source keeps. */
export async function renderOnly(pdfBase64: string) {
  const bytes = Uint8Array.from(atob(pdfBase64), (c) => c.charCodeAt(0));
  const source = await openTestPdf(bytes);
  const gc = (globalThis as { gc?: () => void }).gc;
  gc?.();
  const baselineHeap = heapNow();
  const started = performance.now();
  for (const page of source.pages) {
    const canvas = await page.renderPage(2);
    canvas.width = 0;
    canvas.height = 0;
  }
  const ms = performance.now() - started;
  gc?.();
  const retainedHeap = heapNow();
  source.close();
  return { ms, baselineHeap, retainedHeap };
}
