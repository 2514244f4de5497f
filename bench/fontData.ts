// pdf.js font data: which packed files an open fetches, and what the first document that needs
// the CMaps pays for them. In headless Chromium over the harness page (production build), each
// run in a fresh browser context (no HTTP cache, no service worker):
//   1. a Chromium-printed PDF (fonts embedded) opened twice: no packed file may be fetched;
//   2. a pdf-lib PDF in the non-embedded Helvetica: the standard-font pack, never the CMaps;
//   3. a CJK PDF (predefined CMap UniJIS-UCS2-H) opened twice: the first open fetches and reads
//      the CMap pack, the second finds it in memory; the difference is the first one's extra cost.
import { mkdirSync, writeFileSync } from "node:fs";
import type { Page } from "playwright-core";
import { launchBrowser } from "../e2e/browser";
import { HARNESS_PAGE, servePage } from "../e2e/support/pageServer";
import { chromiumPdf, cjkPdf, textPdf } from "../e2e/pdfFixtures";
import { median, round } from "./stats";

const RUNS = 9;
const BUDGET_MS = 150;

async function openMs(page: Page, bytes: Uint8Array): Promise<number> {
  const result = await page.evaluate(async (base64) => {
    const opened = await window.harness.open({ base64 });
    if ("id" in opened) window.harness.close(opened.id);
    return opened;
  }, Buffer.from(bytes).toString("base64"));
  if ("error" in result) throw new Error(result.error.message);
  return result.openMs;
}

/** The packed files fetched so far, with the time each request took. */
const packFetches = (page: Page) =>
  page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .filter((entry) => entry.name.endsWith(".bin"))
      .map((entry) => ({
        file: new URL(entry.name).pathname.replace(/-[\w-]{8}\.bin$/, ".bin"),
        ms: entry.duration,
      })),
  );

async function main() {
  const server = await servePage({
    kind: "built",
    page: HARNESS_PAGE,
    outDir: "bench/out/harness",
  });
  const browser = await launchBrowser();
  try {
    const printed = await chromiumPdf(
      browser,
      "<h1>Statement</h1><p>Account holder Marten Quillby, card 4716-2093-5581-7742.</p>",
    );
    const helvetica = await textPdf([{ size: [612, 792], lines: ["Account summary"] }]);
    const { bytes: japanese } = await cjkPdf();

    const rows = [];
    for (let run = 0; run < RUNS; run++) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => document.body.dataset.ready === "true");
      await page.evaluate(() => window.harness.loadPdfjs());

      await openMs(page, printed);
      const embeddedMs = await openMs(page, printed);
      const afterEmbedded = await packFetches(page);
      const helveticaMs = await openMs(page, helvetica);
      const afterHelvetica = await packFetches(page);
      const cjkFirstMs = await openMs(page, japanese);
      const cjkAgainMs = await openMs(page, japanese);
      const afterCjk = await packFetches(page);
      rows.push({
        embeddedMs,
        embeddedFetched: afterEmbedded.map((f) => f.file),
        helveticaMs,
        helveticaFetched: afterHelvetica.map((f) => f.file),
        cjkFirstMs,
        cjkAgainMs,
        cMapPackFetchMs: afterCjk.find((f) => f.file.includes("cmaps"))?.ms ?? NaN,
        cjkFetched: afterCjk.map((f) => f.file),
      });
      await context.close();
    }

    const extra = rows.map((r) => r.cjkFirstMs - r.cjkAgainMs);
    const summary = {
      runs: RUNS,
      embeddedFontsOpenMs: round(median(rows.map((r) => r.embeddedMs))),
      packsFetchedByEmbeddedFonts: rows[0].embeddedFetched,
      helveticaOpenMs: round(median(rows.map((r) => r.helveticaMs))),
      packsFetchedByHelvetica: rows[0].helveticaFetched,
      cjkFirstOpenMs: round(median(rows.map((r) => r.cjkFirstMs))),
      cjkSecondOpenMs: round(median(rows.map((r) => r.cjkAgainMs))),
      firstCjkExtraMs: { median: round(median(extra)), worst: round(Math.max(...extra)) },
      cMapPackRequestMs: round(median(rows.map((r) => r.cMapPackFetchMs))),
      packsFetchedAfterCjk: rows[0].cjkFetched,
      budgetMs: BUDGET_MS,
      cMapFetchedWithoutNeed: rows.some((r) =>
        [...r.embeddedFetched, ...r.helveticaFetched].some((f) => f.includes("cmaps")),
      ),
    };
    console.log(JSON.stringify(summary, null, 2));
    mkdirSync("bench/out", { recursive: true });
    writeFileSync("bench/out/font-data.json", JSON.stringify({ summary, rows }, null, 2) + "\n");
  } finally {
    await browser.close();
    await server.close();
  }
}

void main();
