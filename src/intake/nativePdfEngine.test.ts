// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { detectOnPage } from "../detection/scan";
import type { RedactionStyle } from "../model/records";
import { fakePdfjs, run, type FakePage } from "./fakePdfjs.testing";
import type { NativePageEntry, PdfOpenResult } from "./nativePdfEngine";
import type { PageScan } from "./types";

/** The application's own page scan, as the load hands it to the engine. */
const scanIn =
  (style: RedactionStyle): PageScan =>
  (items, pageNumber) =>
    detectOnPage(items, pageNumber, style);

type Engine = typeof import("./nativePdfEngine");
type Handler = (args: Record<string, unknown>) => unknown;

const win = window as unknown as Record<string, unknown>;
let sent: { command: string; args: Record<string, unknown> }[];

/** A plugin that answers the probe and the given commands; anything else is refused. */
async function nativeEngine(
  handlers: Record<string, Handler>,
  libraryPages: FakePage[] = [],
): Promise<{ engine: Engine; library: ReturnType<typeof fakePdfjs> }> {
  vi.resetModules();
  sent = [];
  win.__VELMORA_BRIDGE__ = {
    invoke: async (command: string, args: Record<string, unknown>) => {
      const name = command.replace("plugin:velmora-native|", "");
      sent.push({ command: name, args });
      if (name === "is_available") return { available: true, platform: "android" };
      const handler = handlers[name];
      if (!handler) throw new Error(`unknown command ${name}`);
      return handler(args);
    },
  };
  const library = fakePdfjs(libraryPages);
  vi.doMock("pdfjs-dist", () => library.module);
  vi.doMock("pdfjs-dist/build/pdf.worker.min.mjs?url", () => ({ default: "/w.mjs" }));
  return { engine: await import("./nativePdfEngine"), library };
}

const commandsNamed = (name: string) => sent.filter((s) => s.command === name);
const file = () => {
  const bytes = new Uint8Array([0x25, 0x50, 0x44, 0x46, 0x2d]);
  const blob = new Blob([bytes]);
  // jsdom's Blob has no arrayBuffer; the browser's does.
  blob.arrayBuffer ??= async () => bytes.slice().buffer;
  return blob;
};

function openReply(pages: NativePageEntry[], extra: Partial<PdfOpenResult> = {}): Handler {
  return () => ({ docId: "doc-7", numPages: pages.length, pages, ...extra });
}

const letter = (items?: NativePageEntry["items"]): NativePageEntry => ({
  width: 612,
  height: 792,
  items,
});

// jsdom decodes no images and draws nothing: an image that "loads" any data URL but one
// marked broken, and a 2D context that records what was drawn.
class FakeImage {
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  naturalWidth = 0;
  naturalHeight = 0;
  set src(url: string) {
    setTimeout(() => {
      if (url.endsWith(",broken")) return this.onerror?.();
      [this.naturalWidth, this.naturalHeight] = [1224, 1584];
      this.onload?.();
    });
  }
}

beforeEach(() => {
  vi.stubGlobal("Image", FakeImage);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
    () => ({ drawImage: vi.fn() }) as unknown as CanvasRenderingContext2D,
  );
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  delete win.__VELMORA_BRIDGE__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.doUnmock("pdfjs-dist");
  vi.doUnmock("pdfjs-dist/build/pdf.worker.min.mjs?url");
});

describe("opening through the plugin", () => {
  it("sends the file once as Base64 and builds the pages from the reply", async () => {
    const items = [{ str: "Account", leftPct: 10, topPct: 10, widthPct: 10, heightPct: 2 }];
    const { engine } = await nativeEngine({
      pdf_open: openReply([letter(items), { width: 792, height: 612 }]),
    });
    const doc = await engine.openPdfNative(file(), scanIn("mosaic"));
    expect(commandsNamed("pdf_open")).toEqual([
      { command: "pdf_open", args: { base64Data: "JVBERi0=" } },
    ]);
    expect(doc.engine).toBe("native");
    expect(doc.numPages).toBe(2);
    expect(doc.pages.map((p) => [p.pageNumber, p.width, p.height])).toEqual([
      [1, 612, 792],
      [2, 792, 612],
    ]);
    expect(doc.pages[0].textItems).toBe(items);
    // A page without items has no text and so no detections.
    expect(doc.pages[1].textItems).toEqual([]);
    expect(doc.pages[1].detectedBoxes).toEqual([]);
  });

  it("joins the plugin's word items of one line into a run boxed over the value's words", async () => {
    // a Letter page: 1 % of its width is 6.12 pt; each word sits a blank (4 pt) after the last
    const words = ["IBAN", "GB29", "NWBK", "6016", "1331", "9268", "19"];
    let left = 10;
    const items = words.map((str) => {
      const item = { str, leftPct: left, topPct: 20, widthPct: str.length, heightPct: 1.5 };
      left += str.length + 4 / 6.12;
      return item;
    });
    const { engine } = await nativeEngine({ pdf_open: openReply([letter(items)]) });
    const doc = await engine.openPdfNative(file(), scanIn("blackout"));
    expect(doc.pages[0].textItems.map((item) => item.str)).toEqual([words.join(" ")]);
    const [box] = doc.pages[0].detectedBoxes;
    expect(box.type).toBe("bank_account");
    expect(box.bbox.x).toBeCloseTo(items[1].leftPct - 0.2, 9);
    expect(box.bbox.x + box.bbox.w).toBeCloseTo(items[6].leftPct + items[6].widthPct + 0.2, 9);
  });

  it("releases the plugin's document when building the pages fails", async () => {
    const { engine } = await nativeEngine({
      pdf_open: () => ({ docId: 3, numPages: 2, pages: [letter()] }),
      pdf_close: () => null,
    });
    await expect(engine.openPdfNative(file(), scanIn("blackout"))).rejects.toThrow(/page count/);
    expect(commandsNamed("pdf_close")).toEqual([{ command: "pdf_close", args: { docId: 3 } }]);
  });
});

describe("text from pdf.js when the plugin extracts none", () => {
  const unsupported = (pages: NativePageEntry[]) => openReply(pages, { textSupported: false });

  it("takes the library's text where both engines agree on the page shape", async () => {
    const { engine, library } = await nativeEngine(
      { pdf_open: unsupported([letter(), letter()]) },
      [
        { width: 612, height: 792, items: [run("alice@example.com", 72, 700, 100)] },
        { width: 612, height: 792, items: [run("page two", 72, 700)] },
      ],
    );
    const doc = await engine.openPdfNative(file(), scanIn("blackout"));
    expect(doc.pages.map((p) => p.textItems.map((i) => i.str))).toEqual([
      ["alice@example.com"],
      ["page two"],
    ]);
    // The library read its own copy of the bytes; the library document was released after.
    expect(Array.from(library.received[0])).toEqual([0x25, 0x50, 0x44, 0x46, 0x2d]);
    expect(library.destroyed).toBe(1);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it("skips a page that the library sees rotated, with one warning, leaving the others", async () => {
    const { engine } = await nativeEngine(
      { pdf_open: unsupported([letter(), letter(), letter()]) },
      [
        { width: 612, height: 792, items: [run("one", 0, 0)] },
        { width: 792, height: 612, items: [run("two", 0, 0)] },
        { width: 612, height: 792, items: [run("three", 0, 0)] },
      ],
    );
    const doc = await engine.openPdfNative(file(), scanIn("blackout"));
    expect(doc.pages.map((p) => p.textItems.length)).toEqual([1, 0, 1]);
    expect(console.warn).toHaveBeenCalledTimes(1);
    expect(console.warn).toHaveBeenCalledWith(
      "Page 2: engines disagree on page shape, skipping detection",
    );
  });

  it.each([
    ["library 510 × 10, plugin 500 × 10 (exactly 0.02)", 510, 500, 1],
    ["library 500 × 10, plugin 510 × 10", 500, 510, 1],
    ["library 511 × 10, plugin 500 × 10", 511, 500, 0],
  ])("%s", async (_case, libraryWidth, pluginWidth, kept) => {
    const { engine } = await nativeEngine(
      { pdf_open: unsupported([{ width: pluginWidth, height: 10 }]) },
      [{ width: libraryWidth, height: 10, items: [run("x", 0, 0)] }],
    );
    const doc = await engine.openPdfNative(file(), scanIn("blackout"));
    expect(doc.pages[0].textItems).toHaveLength(kept);
  });

  it("gives the pages the library does not have no text, without a warning", async () => {
    const { engine } = await nativeEngine({ pdf_open: unsupported([letter(), letter()]) }, [
      { width: 612, height: 792, items: [run("only", 0, 0)] },
    ]);
    const doc = await engine.openPdfNative(file(), scanIn("blackout"));
    expect(doc.pages.map((p) => p.textItems.length)).toEqual([1, 0]);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it("leaves every page without text when the library fails part way, and still opens", async () => {
    const { engine, library } = await nativeEngine(
      { pdf_open: unsupported([letter(), letter()]) },
      [
        { width: 612, height: 792, items: [run("read", 0, 0)] },
        { width: 612, height: 792, fails: true },
      ],
    );
    const doc = await engine.openPdfNative(file(), scanIn("blackout"));
    expect(doc.pages.map((p) => p.textItems.length)).toEqual([0, 0]);
    expect(console.warn).toHaveBeenCalledWith(
      "pdf.js text extraction failed, no auto-detection:",
      expect.objectContaining({ message: "Bad XObject" }),
    );
    expect(library.destroyed).toBe(1);
  });
});

describe("rendering through the plugin", () => {
  async function openWithRenders(pages = 7, render: Handler = () => ({ data: "iVBORw0KGgo=" })) {
    const entries = Array.from({ length: pages }, () => letter());
    const { engine } = await nativeEngine({
      pdf_open: openReply(entries),
      pdf_render_page: render,
      pdf_close: () => null,
    });
    return engine.openPdfNative(file(), scanIn("blackout"));
  }
  const renders = () => commandsNamed("pdf_render_page").map((c) => c.args.pageIndex);

  it("asks for each page once while it stays among the last six fetched", async () => {
    const doc = await openWithRenders();
    for (let page = 1; page <= 7; page++) await doc.pages[page - 1].renderPage(2);
    await doc.pages[0].renderPage(2);
    expect(renders()).toEqual([0, 1, 2, 3, 4, 5, 6, 0]);

    sent = [];
    for (let i = 0; i < 3; i++) await doc.pages[6].renderPage(2);
    expect(renders()).toEqual([]);
  });

  it("evicts in the order pages were fetched; a hit does not renew an entry", async () => {
    const doc = await openWithRenders();
    for (let page = 1; page <= 6; page++) await doc.pages[page - 1].renderPage();
    await doc.pages[0].renderPage(); // hit
    await doc.pages[6].renderPage(); // evicts page 1 although it was used last
    await doc.pages[0].renderPage();
    await doc.pages[2].renderPage(); // still held
    expect(renders()).toEqual([0, 1, 2, 3, 4, 5, 6, 0]);
  });

  it("keys by scale rounded to three decimals but sends the scale unrounded", async () => {
    const doc = await openWithRenders(1);
    await doc.pages[0].renderPage(1.0001);
    await doc.pages[0].renderPage(1.0004);
    await doc.pages[0].renderPage(1.0006);
    const scales = commandsNamed("pdf_render_page").map((c) => c.args);
    expect(scales).toEqual([
      { docId: "doc-7", pageIndex: 0, scale: 1.0001 },
      { docId: "doc-7", pageIndex: 0, scale: 1.0006 },
    ]);
  });

  it("yields a new canvas of the PNG's size on every call, also from the cache", async () => {
    const doc = await openWithRenders(1);
    const first = await doc.pages[0].renderPage();
    const second = await doc.pages[0].renderPage();
    expect(first).not.toBe(second);
    expect([second.width, second.height]).toEqual([1224, 1584]);
  });

  it.each<[string, Handler, string]>([
    [
      "the plugin's failure, unchanged",
      () => {
        throw new Error("RENDER_FAILED page 1");
      },
      "RENDER_FAILED page 1",
    ],
    ["an undecodable PNG", () => ({ data: "broken" }), "Could not decode rendered PDF page"],
  ])("rejects with %s", async (_case, render, message) => {
    const doc = await openWithRenders(1, render);
    await expect(doc.pages[0].renderPage()).rejects.toThrow(message);
  });

  it("sends nothing for a page whose render failed before, and asks again next time", async () => {
    let calls = 0;
    const doc = await openWithRenders(1, () => {
      if (++calls === 1) throw new Error("busy");
      return { data: "iVBORw0KGgo=" };
    });
    await expect(doc.pages[0].renderPage()).rejects.toThrow("busy");
    await doc.pages[0].renderPage();
    await doc.pages[0].renderPage();
    expect(calls).toBe(2);
  });

  it("rejects without a 2D context", async () => {
    const doc = await openWithRenders(1);
    vi.mocked(HTMLCanvasElement.prototype.getContext).mockReturnValue(null);
    await expect(doc.pages[0].renderPage()).rejects.toThrow("Could not get canvas context");
  });

  it("after close rejects every render without sending, and closes the plugin's document once", async () => {
    const doc = await openWithRenders(2);
    await doc.pages[0].renderPage();
    doc.close();
    doc.close();
    await expect(doc.pages[0].renderPage()).rejects.toThrow("PDF document is closed");
    await expect(doc.pages[1].renderPage()).rejects.toThrow("PDF document is closed");
    expect(renders()).toEqual([0]);
    expect(commandsNamed("pdf_close")).toEqual([
      { command: "pdf_close", args: { docId: "doc-7" } },
    ]);
  });

  it("ignores a failing pdf_close", async () => {
    const { engine } = await nativeEngine({ pdf_open: openReply([letter()]) });
    const doc = await engine.openPdfNative(file(), scanIn("blackout"));
    expect(() => doc.close()).not.toThrow();
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(commandsNamed("pdf_close")).toHaveLength(1);
  });
});
