import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { PDFDocument } from "pdf-lib";
import type { Page } from "playwright-core";
import { beforeAll, describe, expect, inject, it } from "vitest";
import type { TextItem } from "../src/model/records";
import { browserForTests, openIsolatedPage, type IsolatedPage } from "./browser";
import { HARNESS_OUT_DIR } from "./support/pageServer";
import { base64, chromiumPdf, encryptedPdf, textPdf } from "./pdfFixtures";

type Opened = Awaited<ReturnType<Window["harness"]["open"]>>;

const browser = browserForTests();
let session: IsolatedPage;
let page: Page;

beforeAll(async () => {
  session = await openIsolatedPage(browser);
  page = session.page;
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { unhandled: string[] }).unhandled = seen;
    window.addEventListener("unhandledrejection", (event) => seen.push(String(event.reason)));
  });
  await page.goto(inject("harnessUrl"));
  await page.waitForFunction(() => document.body.dataset.ready === "true");
});

async function open(bytes: Uint8Array, style = "blackout"): Promise<Opened> {
  return page.evaluate(([b64, s]) => window.harness.open({ base64: b64 }, s as "blackout"), [
    base64(bytes),
    style,
  ] as const);
}

function opened(result: Opened) {
  if ("error" in result) throw new Error(`open failed: ${result.error.message}`);
  return result;
}

async function render(id: number, pageNumber: number, scale?: number) {
  const result = await page.evaluate(([d, p, s]) => window.harness.render(d, p, s), [
    id,
    pageNumber,
    scale,
  ] as const);
  if ("error" in result) throw new Error(`render failed: ${result.error.message}`);
  return result;
}

const inkBounds = (canvas: number, region?: { x: number; y: number; w: number; h: number }) =>
  page.evaluate(([c, r]) => window.harness.inkBounds(c, r), [canvas, region] as const);

/** Dedicated workers alive in the page once teardown has come down to `expected` (or a minute passed). */
async function liveWorkers(expected = 0): Promise<number> {
  const deadline = Date.now() + 60_000;
  while (page.workers().length > expected && Date.now() < deadline) await page.waitForTimeout(50);
  return page.workers().length;
}

// Chromium prints A4 as 8.27 × 11.71 in.
const A4_PT: [number, number] = [595.92, 842.88];
const PX_TO_PCT_X = (px: number) => ((px * 0.75) / A4_PT[0]) * 100;

/** Three A4 pages laid out in CSS pixels (1 px = 0.75 pt when printed). */
const printedStatement = `<!doctype html><html><head><style>
  body { margin: 0; font-family: "DejaVu Sans", sans-serif; }
  section { position: relative; width: 210mm; height: 297mm; break-after: page; overflow: hidden; }
  p { position: absolute; margin: 0; font-size: 20px; line-height: 1; white-space: nowrap; }
</style></head><body>
  <section><p style="left: 96px; top: 192px">Kestrel</p>
    <p style="left: 96px; top: 400px">Opening balance 1,204.50 AVAILABLE</p></section>
  <section><p style="left: 96px; top: 300px">Questions? Write to jane.doe@example.org today</p></section>
  <section><p style="left: 96px; top: 500px">Card 4111 1111 1111 1111 was charged</p></section>
</body></html>`;

describe("a PDF printed by Chromium", () => {
  let doc: ReturnType<typeof opened>;
  beforeAll(async () => {
    doc = opened(await open(await chromiumPdf(browser, printedStatement)));
  });

  it("opens every page in the page's own engine with its size in points", () => {
    expect(doc.engine).toBe("pdfjs");
    expect(doc.numPages).toBe(3);
    for (const p of doc.pages) {
      expect(p.width).toBeCloseTo(A4_PT[0], 1);
      expect(p.height).toBeCloseTo(A4_PT[1], 1);
    }
  });

  it("places a word's text box where the word is drawn", async () => {
    const item = doc.pages[0].textItems.find((i: TextItem) => i.str === "Kestrel");
    expect(item, JSON.stringify(doc.pages[0].textItems)).toBeDefined();
    const box = item!;
    expect(box.leftPct).toBeCloseTo(PX_TO_PCT_X(96), 0);

    const { canvas } = await render(doc.id, 1, 2);
    const around = {
      x: box.leftPct - 5,
      y: box.topPct - 3,
      w: box.widthPct + 10,
      h: box.heightPct + 6,
    };
    const ink = await inkBounds(canvas, around);
    expect(ink).not.toBeNull();
    const slack = 0.3; // percent: anti-aliasing and side bearings
    expect(ink!.x).toBeGreaterThanOrEqual(box.leftPct - slack);
    expect(ink!.right).toBeLessThanOrEqual(box.leftPct + box.widthPct + slack);
    expect(ink!.y).toBeGreaterThanOrEqual(box.topPct - slack);
    expect(ink!.bottom).toBeLessThanOrEqual(box.topPct + box.heightPct + slack);
    // The box is no loose frame either: the word fills most of its width and height.
    expect(ink!.right - ink!.x).toBeGreaterThan(box.widthPct * 0.85);
    expect(ink!.bottom - ink!.y).toBeGreaterThan(box.heightPct * 0.5);
  });

  it("finds sensitive items on the pages that carry them, in the style it was given", async () => {
    const pagesWithBoxes = doc.pages.map((p) => p.detectedBoxes.map((b) => [b.page, b.type]));
    expect(pagesWithBoxes[0]).toEqual([]);
    expect(pagesWithBoxes[1]).toEqual([[2, "email"]]);
    expect(pagesWithBoxes[2].map(([p]) => p)).toEqual([3]);
    expect(doc.pages[2].detectedBoxes[0].category).toBe("financial");

    const whiteout = opened(await open(await chromiumPdf(browser, printedStatement), "whiteout"));
    expect(whiteout.pages[1].detectedBoxes.map((b) => b.style)).toEqual(["whiteout"]);
  });

  it("draws every page within its raster, with ink where the text was read", async () => {
    for (const p of doc.pages) {
      const { canvas, width, height } = await render(doc.id, p.pageNumber);
      expect([width, height]).toEqual([Math.round(A4_PT[0] * 2), Math.round(A4_PT[1] * 2)]);
      const item = p.textItems[0];
      const region = { x: item.leftPct, y: item.topPct, w: item.widthPct, h: item.heightPct };
      expect(await inkBounds(canvas, region)).not.toBeNull();
    }
  });
});

describe("rendering", () => {
  it.each([
    [595, 842, 2, [1190, 1684]],
    [2384, 3370, 2, [2898, 4096]],
    [3000, 3000, 2, [4000, 4000]],
    [595, 842, 0, [1190, 1684]],
    [595, 842, -3, [1190, 1684]],
    [100, 50, 1, [100, 50]],
  ])("a %d × %d pt page asked for scale %d is %o px", async (w, h, scale, size) => {
    const doc = opened(await open(await textPdf([{ size: [w, h], lines: ["x"] }])));
    const result = await render(doc.id, 1, scale);
    expect([result.width, result.height]).toEqual(size);
    await page.evaluate(() => window.harness.releaseCanvases());
  });

  it("gives a new canvas on every call, white where the page is empty", async () => {
    const doc = opened(await open(await textPdf([{ size: [200, 200] }])));
    const first = await render(doc.id, 1);
    const second = await render(doc.id, 1);
    expect(
      await page.evaluate(([a, b]) => window.harness.sameCanvas(a, b), [
        first.canvas,
        second.canvas,
      ] as const),
    ).toBe(false);
    expect(await inkBounds(first.canvas)).toBeNull();
  });

  it("draws the value of a filled-in form field into the raster", async () => {
    const pdf = await PDFDocument.create();
    const sheet = pdf.addPage([595, 842]);
    const field = pdf.getForm().createTextField("applicant.ssn");
    field.setText("078-05-1120");
    field.addToPage(sheet, { x: 100, y: 600, width: 200, height: 30, borderWidth: 0 });
    const doc = opened(await open(await pdf.save()));
    const fieldArea = {
      x: (100 / 595) * 100,
      y: ((842 - 630) / 842) * 100,
      w: (200 / 595) * 100,
      h: (30 / 842) * 100,
    };
    // The value is drawn into the raster, so it is scanned too: read as a line of the size its
    // widget draws it at, where it draws it, with the widget as its word.
    const [item] = doc.pages[0].textItems;
    expect(doc.pages[0].textItems).toHaveLength(1);
    expect(item.str).toBe("078-05-1120");
    const [word] = item.words ?? [];
    expect([word.x, word.y, word.w, word.h]).toEqual(
      [fieldArea.x, fieldArea.y, fieldArea.w, fieldArea.h].map((v) => expect.closeTo(v, 6)),
    );
    const [box] = doc.pages[0].detectedBoxes;
    expect(box.type).toBe("ssn");
    expect(box.bbox.x).toBeLessThan(fieldArea.x);
    expect(box.bbox.y + box.bbox.h).toBeGreaterThan(fieldArea.y + fieldArea.h);
    const { canvas } = await render(doc.id, 1);
    const ink = await inkBounds(canvas, fieldArea);
    expect(ink?.inked ?? 0).toBeGreaterThan(200);
    // The line is where the library draws the value, at its size.
    const slack = 0.3;
    expect(ink!.y).toBeGreaterThanOrEqual(item.topPct - slack);
    expect(ink!.bottom).toBeLessThanOrEqual(item.topPct + item.heightPct + slack);
    expect(ink!.x).toBeGreaterThanOrEqual(item.leftPct - slack);
    expect(ink!.bottom - ink!.y).toBeGreaterThan(item.heightPct * 0.5);
  });

  it("opens a scanned page (an image, no text) without text or boxes, and draws the image", async () => {
    const pdf = await PDFDocument.create();
    const scan = await pdf.embedPng(
      execFileSync("convert", ["-size", "200x100", "xc:#202020", "png:-"]),
    );
    pdf.addPage([400, 400]).drawImage(scan, { x: 100, y: 150, width: 200, height: 100 });
    const doc = opened(await open(await pdf.save()));
    expect([doc.pages[0].textItems, doc.pages[0].detectedBoxes]).toEqual([[], []]);
    const { canvas } = await render(doc.id, 1);
    const ink = await inkBounds(canvas);
    const edges = [ink!.x, ink!.y, ink!.right, ink!.bottom];
    [25, 37.5, 75, 62.5].forEach((edge, i) => expect(edges[i]).toBeCloseTo(edge, 0));
  });

  it("keeps a rotated page's displayed size and reads its text", async () => {
    const doc = opened(
      await open(await textPdf([{ size: [612, 792], lines: ["Turned"], rotate: 90 }])),
    );
    expect([doc.pages[0].width, doc.pages[0].height]).toEqual([792, 612]);
    expect(doc.pages[0].textItems.map((i) => i.str)).toEqual(["Turned"]);
    const { width, height } = await render(doc.id, 1);
    expect([width, height]).toEqual([1584, 1224]);
  });
});

describe("opening bad input", () => {
  let good: Uint8Array;
  beforeAll(async () => {
    good = await textPdf([
      { size: [595, 842], lines: ["Statement for A. Person"] },
      { size: [595, 842], lines: ["Page two"] },
    ]);
    await page.evaluate(() => window.harness.closeAll());
    await page.evaluate(() => window.harness.releasePdfEngine());
    expect(await liveWorkers()).toBe(0);
  });

  const latin1 = (bytes: Uint8Array) => Buffer.from(bytes).toString("latin1");

  it.each<[string, () => Uint8Array, string, RegExp]>([
    ["an empty file", () => new Uint8Array(), "InvalidPDFException", /empty/],
    [
      "random bytes",
      () => new Uint8Array(8192).map((_, i) => (i * 7919 + 13) % 251),
      "InvalidPDFException",
      /Invalid PDF structure/,
    ],
    [
      "an HTML page named .pdf",
      () => Buffer.from("<!doctype html><html><body><p>Not a PDF</p></body></html>"),
      "InvalidPDFException",
      /Invalid PDF structure/,
    ],
    [
      "a truncated PDF",
      () => good.slice(0, Math.floor(good.length / 2)),
      "InvalidPDFException",
      /Invalid PDF structure/,
    ],
    ["an encrypted PDF", () => encryptedPdf(good), "PasswordException", /No password given/],
  ])(
    "rejects %s with the library's error and leaves no worker behind",
    async (_c, bytes, name, message) => {
      const result = await open(bytes());
      expect("error" in result && result.error.name).toBe(name);
      expect("error" in result && result.error.message).toMatch(message);
      expect(await liveWorkers()).toBe(0);
    },
  );

  it("reads a PDF whose cross-reference table is broken by rebuilding it, as the library does", async () => {
    const text = latin1(good);
    const xref = text.lastIndexOf("xref");
    const broken = Buffer.from(
      `${text.slice(0, xref)}xref\n0 9\nnot a table\ntrailer\n<<>>\nstartxref\n999999\n%%EOF\n`,
      "latin1",
    );
    const doc = opened(await open(broken));
    expect(doc.pages.map((p) => p.textItems.map((i) => i.str))).toEqual([
      ["Statement for A. Person"],
      ["Page two"],
    ]);
    await page.evaluate((id) => window.harness.closeTwice(id), doc.id);
  });

  it("raised no unhandled rejection and no page error on the way", async () => {
    expect(
      await page.evaluate(() => (window as unknown as { unhandled: string[] }).unhandled),
    ).toEqual([]);
    expect(session.pageErrors).toEqual([]);
    expect(session.foreignRequests).toEqual([]);
  });
});

describe("closing", () => {
  it("keeps one worker for every document until a reset ends it; a second close is harmless", async () => {
    await page.evaluate(() => window.harness.closeAll());
    await page.evaluate(() => window.harness.releasePdfEngine());
    expect(await liveWorkers()).toBe(0);
    const file = await textPdf([{ size: [100, 100] }]);
    const doc = opened(await open(file));
    const second = opened(await open(file));
    expect(page.workers().length).toBe(1);
    await page.evaluate((id) => window.harness.closeTwice(id), doc.id);
    await page.evaluate((id) => window.harness.closeTwice(id), second.id);
    // The next document is spared the worker's start-up.
    expect(await liveWorkers(1)).toBe(1);
    await page.evaluate(() => window.harness.releasePdfEngine());
    expect(await liveWorkers()).toBe(0);
  });
});

describe("the built front end", () => {
  const assets = (dir: string) =>
    existsSync(join(dir, "assets")) ? readdirSync(join(dir, "assets")) : [];

  it("keeps pdf.js and its worker out of the first load, as separate files", () => {
    const built = assets(join(HARNESS_OUT_DIR));
    const library = built.filter((f) => /^pdf-.*\.js$/.test(f));
    const worker = built.filter((f) => /^pdf\.worker\.min-.*\.mjs$/.test(f));
    const workerUrl = built.filter((f) => /^pdf\.worker\.min-.*\.js$/.test(f));
    expect([library.length, worker.length, workerUrl.length]).toEqual([1, 1, 1]);
    const urlModule = readFileSync(join(HARNESS_OUT_DIR, "assets", workerUrl[0]), "utf8");
    expect(urlModule).toContain(worker[0]);

    // Neither the harness's nor the application's entry carries the library itself.
    const entries = [
      ...built
        .filter((f) => f.startsWith("harness-"))
        .map((f) => join(HARNESS_OUT_DIR, "assets", f)),
      ...assets("dist")
        .filter((f) => /^index-.*\.js$/.test(f))
        .map((f) => join("dist", "assets", f)),
    ];
    expect(entries.length).toBeGreaterThan(1);
    for (const entry of entries)
      expect(readFileSync(entry, "utf8")).not.toContain("Invalid PDF structure");
  });

  it("leaves the harness out of the production build", () => {
    expect(existsSync(join("dist", "e2e"))).toBe(false);
    expect(assets("dist").some((f) => f.startsWith("harness-"))).toBe(false);
  });
});
