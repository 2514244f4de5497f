import { afterEach, describe, expect, it, vi } from "vitest";
import { detectOnPage } from "../../detection/scan";
import type { RedactionStyle } from "../../model/records";
import { BUILT_IN_ASSET_ERROR } from "../builtInAsset";
import { fakePdfjs, run, type FakePage } from "../fakePdfjs.testing";
import { createPdfjsEngine } from "./engine";
import { ANNOTATIONS_DRAWN, PDFJS_OPS } from "./libraryCodes";
import { TEXT_READS_IN_FLIGHT } from "./openFile";
import { PackedBinaryDataFactory } from "./runtime/fontData";
import type { Pdfjs } from "./types";
import type { PageScan, PdfDocument } from "../types";

/** The application's own page scan, as the load hands it to the engine. */
const scanIn =
  (style: RedactionStyle): PageScan =>
  (items, pageNumber) =>
    detectOnPage(items, pageNumber, style);

/** A fresh engine over the fake library, its worker's script at "/assets/worker.mjs". */
async function engineWith(pages: FakePage[], openError?: Error) {
  const fake = fakePdfjs(pages, openError);
  const library = async () =>
    [fake.module as unknown as Pdfjs, { default: "/assets/worker.mjs" }] as const;
  return { engine: createPdfjsEngine({ library }), fake };
}

describe("opening with pdf.js", () => {
  const file = () => new Blob([new Uint8Array([0x25, 0x50, 0x44, 0x46])]);

  it("loads the library once, with its worker, for concurrent first callers", async () => {
    const { engine, fake } = await engineWith([]);
    const loads = [engine.library(), engine.library()];
    expect(loads[0]).toBe(loads[1]);
    await Promise.all(loads);
    expect(fake.module.GlobalWorkerOptions.workerSrc).toBe("/assets/worker.mjs");
  });

  it("scans and keeps pages strictly in order while the next pages' text is read", async () => {
    const { engine, fake } = await engineWith([
      { width: 612, height: 792, items: [run("SSN 123-45-6789", 72, 700, 90)] },
      { width: 792, height: 612, items: [] },
      { width: 612, height: 792, items: [run("nothing here", 72, 700)] },
      ...Array.from({ length: 6 }, (_, i) => ({
        width: 612,
        height: 792,
        items: [run(`billing${i}@example.org`, 72, 700)],
      })),
    ]);
    const doc = await engine.open(file(), scanIn("whiteout"));
    expect(fake.requested).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
    expect(fake.maxConcurrentReads).toBe(TEXT_READS_IN_FLIGHT);
    // The bytes, the packed font data readers, XFA on so that pure forms report as such, no image
    // past the decode limit, and the shared worker.
    expect(fake.module.getDocument).toHaveBeenCalledWith({
      data: expect.any(Uint8Array),
      maxImageSize: 2 ** 28,
      BinaryDataFactory: PackedBinaryDataFactory,
      useWorkerFetch: false,
      useSystemFonts: false,
      enableXfa: true,
      worker: fake.workers[0],
    });
    expect(doc.engine).toBe("pdfjs");
    expect(doc.numPages).toBe(9);
    expect(doc.pages.map((p) => [p.pageNumber, p.width, p.height]).slice(0, 3)).toEqual([
      [1, 612, 792],
      [2, 792, 612],
      [3, 612, 792],
    ]);
    expect(doc.pages.map((p) => p.pageNumber)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
    for (const page of doc.pages) {
      // Ids carry the time and a random tail, so compare everything else.
      const expected = detectOnPage(page.textItems, page.pageNumber, "whiteout");
      const withoutIds = (boxes: typeof expected) => boxes.map(({ id: _id, ...box }) => box);
      expect(withoutIds(page.detectedBoxes)).toEqual(withoutIds(expected));
    }
    expect(doc.pages[0].textItems.map((item) => item.str)).toEqual(["SSN 123-45-6789"]);
    expect(doc.pages[1].textItems).toEqual([]);
    expect(doc.pages[1].detectedBoxes).toEqual([]);
    expect(doc.pages[8].textItems.map((item) => item.str)).toEqual(["billing5@example.org"]);
    expect(doc.pages[8].detectedBoxes.map((box) => [box.page, box.type])).toEqual([[9, "email"]]);
  });

  it("tears the library document down before a failed page read passes on", async () => {
    const { engine, fake } = await engineWith([
      { width: 100, height: 100 },
      { width: 100, height: 100, fails: true },
      ...Array.from({ length: 8 }, () => ({ width: 100, height: 100 })),
    ]);
    await expect(engine.open(file(), scanIn("blackout"))).rejects.toThrow("Bad XObject");
    expect(fake.destroyed).toBe(1);
    // Nothing is asked for beyond the reads already under way when page 2 failed.
    const lastRead = 1 + TEXT_READS_IN_FLIGHT;
    expect(fake.requested).toEqual(Array.from({ length: lastRead }, (_, i) => i + 1));
  });

  it("passes the library's open error on unchanged and tears the loading task down", async () => {
    const error = Object.assign(new Error("No password given"), { name: "PasswordException" });
    const { engine, fake } = await engineWith([], error);
    await expect(engine.open(file(), scanIn("blackout"))).rejects.toBe(error);
    expect(fake.destroyed).toBe(1);
  });

  it("closes once, however often close is called, and a failing teardown stays quiet", async () => {
    const { engine, fake } = await engineWith([{ width: 10, height: 10 }]);
    const doc = await engine.open(file(), scanIn("blackout"));
    doc.close();
    doc.close();
    expect(fake.destroyed).toBe(1);

    const again = await engineWith([{ width: 10, height: 10 }]);
    again.fake.module.getDocument.mockImplementation(() => ({
      promise: Promise.resolve({ numPages: 0 }),
      destroy: () => Promise.reject(new Error("worker gone")),
    }));
    const broken = await again.engine.open(file(), scanIn("blackout"));
    expect(() => broken.close()).not.toThrow();
  });
});

/** Which of the started workers each `getDocument` call was given, by index. */
const workersUsed = (fake: ReturnType<typeof fakePdfjs>) =>
  fake.module.getDocument.mock.calls.map((call) => fake.workers.indexOf(call[0].worker));

describe("the shared pdf.js worker", () => {
  const file = () => new Blob([new Uint8Array([0x25, 0x50, 0x44, 0x46])]);
  it("starts and warms both before the first open when preloaded, and serves every document after", async () => {
    const { engine, fake } = await engineWith([{ width: 10, height: 10 }]);
    await engine.preload();
    // The one that holds the documents and the one that helps read long documents' text, each
    // having read the tiny warm-up document.
    expect(fake.workers).toHaveLength(2);
    expect(workersUsed(fake)).toEqual([0, 1]);
    expect(fake.destroyed).toBe(2);
    const first = await engine.open(file(), scanIn("blackout"));
    const second = await engine.open(file(), scanIn("blackout"));
    first.close();
    const third = await engine.open(file(), scanIn("blackout"));
    expect(fake.workers).toHaveLength(2);
    expect(workersUsed(fake)).toEqual([0, 1, 0, 0, 0]);
    second.close();
    third.close();
    expect(fake.workers.map((worker) => worker.destroyed)).toEqual([false, false]);
  });

  it("ends only once no document runs on it, and the next open starts a new one", async () => {
    const { engine, fake } = await engineWith([{ width: 10, height: 10 }]);
    const doc = await engine.open(file(), scanIn("blackout"));
    engine.release();
    expect(fake.workers[0].destroyed).toBe(false);
    doc.close();
    engine.release();
    expect(fake.workers[0].destroyed).toBe(true);
    (await engine.open(file(), scanIn("blackout"))).close();
    expect(fake.workers).toHaveLength(2);
    expect(workersUsed(fake)).toEqual([0, 1]);
  });

  it("ends after a failed open unless another document still runs on it", async () => {
    const { engine, fake } = await engineWith([{ width: 10, height: 10, fails: true }]);
    fake.module.getDocument.mockImplementationOnce(() => ({
      promise: Promise.resolve({ numPages: 0 }),
      destroy: async () => {},
    }));
    const open = await engine.open(file(), scanIn("blackout"));
    await expect(engine.open(file(), scanIn("blackout"))).rejects.toThrow("Bad XObject");
    expect(fake.workers[0].destroyed).toBe(false);
    open.close();
    await expect(engine.open(file(), scanIn("blackout"))).rejects.toThrow("Bad XObject");
    expect(fake.workers[0].destroyed).toBe(true);
  });
});

describe("the warm-up at the start screen", () => {
  const file = () => new Blob([new Uint8Array([0x25, 0x50, 0x44, 0x46])]);
  const pages = (count: number) =>
    Array.from({ length: count }, (_, i) => ({
      width: 612,
      height: 792,
      items: [run(`card 4716-2093-5581-7742 on page ${i + 1}`, 10, 700, 300)],
    }));

  it("reads every page on the two workers in turn, each laid out and scanned as an open's", async () => {
    const { engine, fake } = await engineWith(pages(6));
    const scanned: [number, string][] = [];
    await engine.preload((items, pageNumber) => {
      scanned.push([pageNumber, items.map((item) => item.str).join(" ")]);
      return [];
    });
    expect(workersUsed(fake)).toEqual([0, 1]);
    expect(fake.requestedOf).toEqual([
      [1, 3, 5],
      [2, 4, 6],
    ]);
    expect(scanned.map(([page]) => page).sort()).toEqual([1, 2, 3, 4, 5, 6]);
    expect(scanned.find(([page]) => page === 4)?.[1]).toBe("card 4716-2093-5581-7742 on page 4");
    expect(fake.destroyed).toBe(2);
  });

  it("stops at the page under way when a file is chosen, and gives the open every page", async () => {
    const { engine, fake } = await engineWith(pages(40));
    let opening: Promise<PdfDocument> | undefined;
    // The file comes as the warm-up scans its second page.
    const warming = engine.preload((_items, pageNumber) => {
      if (pageNumber === 2) opening ??= engine.open(file(), () => []);
      return [];
    });
    await warming;
    const doc = await opening!;
    const [documentsHalf, textHalf] = fake.requestedOf;
    // At most the page each worker had under way is read after the file came.
    expect(documentsHalf.length + textHalf.length).toBeLessThanOrEqual(4);
    expect(doc.pages.map((page) => page.pageNumber)).toEqual(
      Array.from({ length: 40 }, (_, i) => i + 1),
    );
    doc.close();
  });

  it("runs once on a pair of workers, and not while an open is under way", async () => {
    const { engine, fake } = await engineWith(pages(4));
    await engine.preload();
    await engine.preload();
    expect(fake.module.getDocument).toHaveBeenCalledTimes(2);

    const again = await engineWith(pages(4));
    const opening = again.engine.open(file(), () => []);
    await again.engine.preload();
    (await opening).close();
    // The open's document only.
    expect(again.fake.requestedOf).toHaveLength(1);
    // The open is over: the start screen's next idle moment warms them.
    await again.engine.preload();
    expect(again.fake.requestedOf).toHaveLength(3);
  });
});

describe("a long document's text", () => {
  const file = () => new Blob([new Uint8Array([0x25, 0x50, 0x44, 0x46])]);
  const long = (count: number) =>
    Array.from({ length: count }, (_, i) => ({
      width: 612,
      height: 792,
      items: [run(`page ${i + 1} billing${i}@example.org`, 72, 700)],
    }));

  it("is read by both workers, kept from the first document, and the same as one worker's", async () => {
    const { TEXT_HELPER_MIN_PAGES } = await import("./runtime/textReaders");
    const count = TEXT_HELPER_MIN_PAGES + 3;
    const { engine, fake } = await engineWith(long(count));
    const doc = await engine.open(file(), scanIn("blackout"));
    expect(workersUsed(fake)).toEqual([0, 1]);
    // The kept document read the odd pages, the helper the even ones; no page was read twice.
    const numbers = (from: number) =>
      Array.from({ length: count }, (_, i) => i + 1).filter((n) => n % 2 === from);
    const [kept, helper] = fake.requestedOf;
    expect([...kept].sort((a, b) => a - b)).toEqual(numbers(1));
    expect([...helper].sort((a, b) => a - b)).toEqual(numbers(0));
    expect(fake.destroyed).toBe(1); // the helper's document, right after the open
    expect(doc.pages.map((p) => p.textItems.map((i) => i.str))).toEqual(
      long(count).map((_, i) => [`page ${i + 1} billing${i}@example.org`]),
    );
    expect(doc.pages.map((p) => p.detectedBoxes.map((b) => [b.page, b.type]))).toEqual(
      long(count).map((_, i) => [[i + 1, "email"]]),
    );
    // A page the helper read is drawn from the kept document, which is asked for it then.
    vi.stubGlobal("document", {
      createElement: () => ({ width: 0, height: 0, getContext: () => ({ fillRect() {} }) }),
    });
    await doc.pages[1].renderPage();
    vi.unstubAllGlobals();
    expect(kept).toContain(2);
    expect(fake.renders).toHaveLength(1);
    doc.close();
    expect(fake.destroyed).toBe(2);
  });

  it("leaves a page to the kept document when the helper fails on it", async () => {
    const { TEXT_HELPER_MIN_PAGES } = await import("./runtime/textReaders");
    const pages: FakePage[] = long(TEXT_HELPER_MIN_PAGES);
    const { engine, fake } = await engineWith(pages);
    // The helper's copy fails on page 4 only: its reads come after the kept document's first.
    let reads = 0;
    type Task = { promise: Promise<{ getPage(n: number): Promise<unknown> }> };
    const original = fake.module.getDocument.getMockImplementation() as (params: {
      data: Uint8Array;
    }) => Task;
    fake.module.getDocument.mockImplementation((params: { data: Uint8Array }) => {
      const task = original(params);
      if (reads++ === 0) return task;
      return {
        ...task,
        promise: task.promise.then((document: { getPage(n: number): Promise<unknown> }) => ({
          ...document,
          getPage: async (n: number) => {
            if (n === 4) throw new Error("Bad XObject");
            return document.getPage(n);
          },
        })),
      };
    });
    const doc = await engine.open(file(), scanIn("blackout"));
    expect(fake.requestedOf[0]).toContain(4);
    expect(doc.pages[3].textItems.map((i) => i.str)).toEqual([`page 4 billing3@example.org`]);
    doc.close();
  });

  it("fails with the kept document's own error when a page cannot be read", async () => {
    const { TEXT_HELPER_MIN_PAGES } = await import("./runtime/textReaders");
    const pages: FakePage[] = long(TEXT_HELPER_MIN_PAGES);
    pages[3] = { width: 612, height: 792, fails: true };
    const { engine, fake } = await engineWith(pages);
    await expect(engine.open(file(), scanIn("blackout"))).rejects.toThrow("Bad XObject");
    expect(fake.destroyed).toBe(2);
    expect(fake.workers.every((worker) => worker.destroyed)).toBe(true);
  });
});

describe("rendering with pdf.js", () => {
  const file = () => new Blob([new Uint8Array([0x25, 0x50, 0x44, 0x46])]);

  function fakeCanvasDocument(context: object | null) {
    const canvases: { width: number; height: number }[] = [];
    vi.stubGlobal("document", {
      createElement: () => {
        const canvas = { width: 0, height: 0, getContext: () => context };
        canvases.push(canvas);
        return canvas;
      },
    });
    return canvases;
  }

  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("fills a fresh canvas white, then draws the page with annotations and form values", async () => {
    const drawn: string[] = [];
    const context = {
      set fillStyle(value: string) {
        drawn.push(`fill ${value}`);
      },
      fillRect: (...args: number[]) => drawn.push(`rect ${args.join(" ")}`),
    };
    const canvases = fakeCanvasDocument(context);
    const { engine, fake } = await engineWith([{ width: 2384, height: 3370 }]);
    const doc = await engine.open(file(), scanIn("blackout"));
    const canvas = await doc.pages[0].renderPage();
    expect(canvas).toBe(canvases[0]);
    expect([canvas.width, canvas.height]).toEqual([2898, 4096]);
    expect(drawn).toEqual(["fill #ffffff", "rect 0 0 2898 4096"]);
    expect(fake.renders).toHaveLength(1);
    expect(fake.renders[0].canvas).toBe(canvas);
    expect(fake.renders[0].annotationMode).toBe(ANNOTATIONS_DRAWN);
  });

  it("names what the drawing left out and draws a link's border through the page's transform", async () => {
    const calls: string[] = [];
    const record =
      (name: string) =>
      (...args: unknown[]) =>
        calls.push(`${name} ${args.join(" ")}`.trim());
    const context = new Proxy(
      {},
      {
        get: (_, name: string) => record(name),
        set: (_, name: string, value) => (calls.push(`${name}=${value}`), true),
      },
    );
    fakeCanvasDocument(context);
    const link = {
      id: "9R",
      annotationType: 2,
      rect: [10, 20, 60, 40],
      borderColor: [0, 0, 255],
      borderStyle: { width: 2, style: 1 },
    };
    const drawnCheckBox = { ...link, id: "4R", annotationType: 20, checkBox: true };
    const { engine } = await engineWith([
      {
        width: 100,
        height: 100,
        annotations: [link, drawnCheckBox],
        drawing: {
          fnArray: [PDFJS_OPS.paintImageXObject, PDFJS_OPS.beginAnnotation],
          argsArray: [["img_p0_1"], ["4R"]],
          objects: { img_p0_1: null },
        },
      },
      { width: 100, height: 100 },
    ]);
    const doc = await engine.open(file(), scanIn("blackout"));
    const canvas = await doc.pages[0].renderPage(1);
    expect(canvas.undrawn).toEqual(["image"]);
    // The scale-1 viewport of an upright page of 100 points: y flips about the page's height.
    expect(calls).toContain("setTransform 1 0 0 -1 0 100");
    expect(calls).toContain("rect 11 21 48 18");
    expect(calls).toContain("strokeStyle=rgb(0, 0, 255)");
    expect(calls.filter((call) => call.startsWith("rect"))).toHaveLength(1);
    expect((await doc.pages[1].renderPage(1)).undrawn).toEqual([]);
  });

  it("passes a failed draw on and releases the canvas nobody will get", async () => {
    const canvases = fakeCanvasDocument({ fillRect: () => {} });
    const { engine } = await engineWith([{ width: 100, height: 100, renderFails: true }]);
    const doc = await engine.open(file(), scanIn("blackout"));
    await expect(doc.pages[0].renderPage()).rejects.toThrow("Invalid image");
    expect([canvases[0].width, canvases[0].height]).toEqual([0, 0]);
  });

  it("draws a burn from a second document of the same bytes, each page once, then closes it", async () => {
    const canvases = fakeCanvasDocument({ fillRect: () => {} });
    const { engine, fake } = await engineWith([
      { width: 100, height: 100, items: [run("078-05-1120", 10, 50)] },
      { width: 200, height: 100 },
    ]);
    const doc = await engine.open(file(), scanIn("blackout"));
    const opens = fake.module.getDocument.mock.calls.length;
    const burnCopy = await doc.openForBurn!();
    expect(fake.module.getDocument.mock.calls.length).toBe(opens + 1);
    expect(fake.received.at(-1)).toEqual(new Uint8Array([0x25, 0x50, 0x44, 0x46]));
    const shape = (pages: typeof doc.pages) =>
      pages.map((p) => [p.pageNumber, p.width, p.height, p.textItems, p.detectedBoxes]);
    expect(shape(burnCopy.pages)).toEqual(shape(doc.pages));
    expect(burnCopy.numPages).toBe(2);

    const asked = fake.requested.length;
    const canvas = await burnCopy.pages[1].renderPage();
    expect(fake.requested.slice(asked)).toEqual([2]);
    expect([canvas.width, canvas.height]).toEqual([400, 200]);
    expect(canvases).toHaveLength(1);

    const destroyed = fake.destroyed;
    burnCopy.close();
    burnCopy.close();
    expect(fake.destroyed).toBe(destroyed + 1);
    doc.close();
    expect(fake.destroyed).toBe(destroyed + 2);
  });

  it("gives the library no width for a picture it would decode past its limit, and names it, on screen and in the burn", async () => {
    fakeCanvasDocument({ fillRect: () => {} });
    // A JPEG's start of image and frame header: 65500 × 65500, three components.
    const frame = Buffer.from([
      ...[0xff, 0xd8, 0xff, 0xc0, 0, 17, 8, 0xff, 0xdc, 0xff, 0xdc, 3],
      ...[1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1],
    ]);
    const body = Buffer.concat([
      Buffer.from(
        "%PDF-1.7\n1 0 obj\n<< /Type /Pages /Kids [2 0 R] /Count 1 >>\nendobj\n" +
          "2 0 obj\n<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 3 0 R >> >> >>\nendobj\n" +
          "3 0 obj\n<< /Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB " +
          `/BitsPerComponent 8 /Filter /DCTDecode /Length ${frame.length} >>\nstream\n`,
      ),
      frame,
      Buffer.from("\nendstream\nendobj\ntrailer\n<< /Root 4 0 R >>\n%%EOF\n"),
    ]);
    const { engine, fake } = await engineWith([{ width: 100, height: 100 }]);
    const doc = await engine.open(new Blob([body]), scanIn("blackout"));
    expect((await doc.pages[0].renderPage(1)).undrawn).toEqual(["image"]);
    const burnCopy = await doc.openForBurn!();
    expect((await burnCopy.pages[0].renderPage(1)).undrawn).toEqual(["image"]);
    const copies = fake.received.map((data) => Buffer.from(data).toString("latin1"));
    expect(copies.length).toBeGreaterThanOrEqual(2);
    for (const copy of copies) {
      expect(copy).toBe(body.toString("latin1").replace("/Width 64 ", "/Width 0  "));
    }
    burnCopy.close();
    doc.close();
  });

  it("opens the next burn's copy ahead when asked, and closes it with the document", async () => {
    fakeCanvasDocument({ fillRect: () => {} });
    const { engine, fake } = await engineWith([{ width: 100, height: 100 }]);
    const doc = await engine.open(file(), scanIn("blackout"));
    const opens = fake.module.getDocument.mock.calls.length;
    const sharedWorkers = fake.workers.length;
    const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
    doc.prepareForBurn!();
    await tick();
    expect(fake.module.getDocument.mock.calls.length).toBe(opens + 1);
    const burnCopy = await doc.openForBurn!();
    expect(fake.module.getDocument.mock.calls.length).toBe(opens + 1);
    expect(burnCopy.numPages).toBe(1);
    burnCopy.close();

    doc.prepareForBurn!();
    // The copy's open has reached the library; one called off before that makes no document.
    await tick();
    const destroyed = fake.destroyed;
    doc.close();
    await tick();
    expect(fake.destroyed).toBe(destroyed + 2);
    // Every copy ran on a worker of its own, ended with it; the document's shared one stays.
    const copyWorkers = fake.workers.slice(sharedWorkers);
    expect(copyWorkers.map((worker) => worker.destroyed)).toEqual([true, true]);
    expect(fake.workers[0].destroyed).toBe(false);
  });

  it("rejects without a 2D context", async () => {
    fakeCanvasDocument(null);
    const { engine, fake } = await engineWith([{ width: 100, height: 100 }]);
    const doc = await engine.open(file(), scanIn("blackout"));
    await expect(doc.pages[0].renderPage(2)).rejects.toThrow("Could not get canvas context");
    expect(fake.renders).toHaveLength(0);
  });
});

describe("a library that cannot be loaded", () => {
  it("fails every later open with the same error, the program's own", async () => {
    const engine = createPdfjsEngine({
      library: () => Promise.reject(new Error("chunk missing")),
    });
    const first = await engine.library().catch((e: unknown) => e);
    const second = await engine.open(new Blob([]), scanIn("blackout")).catch((e: unknown) => e);
    expect(second).toBe(first);
    // However the engine words a module that would not load, the file is not what failed.
    expect(first).toMatchObject({ name: BUILT_IN_ASSET_ERROR });
    expect(String((first as Error).message)).toMatch(/^The PDF library could not be loaded: /);
  });
});

describe("dynamic XFA forms", () => {
  const file = () => new Blob([new Uint8Array([0x25, 0x50, 0x44, 0x46])]);
  // The placeholder as a form designer writes it, split into runs as the library reports them.
  const placeholder = [
    run("Please wait...", 40, 740),
    run("If this message is not eventually replaced by the proper", 40, 708),
    run("contents of the document, your PDF viewer may not be able to display", 40, 692),
    run("this type of document.", 40, 676),
  ];

  async function formEngine(items: unknown[], form: { isPureXfa: boolean; hasXfa: boolean }) {
    const { engine, fake } = await engineWith([{ width: 612, height: 792, items }]);
    const open = fake.module.getDocument.getMockImplementation() as (params: {
      data: Uint8Array;
    }) => { promise: Promise<object>; destroy: () => Promise<void> };
    fake.module.getDocument.mockImplementation((params: { data: Uint8Array }) => {
      const task = open(params);
      return {
        ...task,
        promise: task.promise.then((doc) =>
          Object.assign(doc, {
            isPureXfa: form.isPureXfa,
            getMetadata: async () => ({ info: { IsXFAPresent: form.hasXfa } }),
          }),
        ),
      };
    });
    return { engine, fake };
  }

  it.each([
    ["the library reports a pure XFA form", [], { isPureXfa: true, hasXfa: true }, []],
    [
      "page 1 is the placeholder of an XFA form",
      placeholder,
      { isPureXfa: false, hasXfa: true },
      [1],
    ],
  ])("refuses the file when %s, and tears it down", async (_case, items, form, read) => {
    const { engine, fake } = await formEngine(items, form);
    const failure = engine.open(file(), scanIn("blackout"));
    await expect(failure).rejects.toMatchObject({ name: "XfaFormError" });
    expect(fake.requested).toEqual(read);
    expect(fake.destroyed).toBe(1);
  });

  it("opens a document that only quotes the placeholder's words and carries no XFA", async () => {
    const { engine } = await formEngine(placeholder, { isPureXfa: false, hasXfa: false });
    const doc = await engine.open(file(), scanIn("blackout"));
    expect(doc.pages[0].textItems).toHaveLength(placeholder.length);
  });
});
