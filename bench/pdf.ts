// PDF intake figures: open + text + scan per page through `openScannedPdf` in headless Chromium beside
// `pdftotext`, `renderPage(2)` beside `pdftoppm -r 144`, and the page's JS heap after opening.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { launchBrowser } from "../e2e/browser";
import { HARNESS_PAGE, servePage, type PageServer } from "../e2e/support/pageServer";
import { chromiumPdf } from "../e2e/pdfFixtures";
import { median, round } from "./stats";

// Page counts may be given on the command line: npm run bench:pdf -- 200
const requestedCounts = process.argv
  .slice(2)
  .map(Number)
  .filter((n) => n > 0);
const PAGE_COUNTS = requestedCounts.length ? requestedCounts : [1, 10, 100, 200, 400];
const LINES_PER_PAGE = 60;
const REPEATS = 3;
const RENDERED_PAGES = 20;

/** A statement-like page: 60 dated lines, now and then an e-mail, a card number or a phone. */
function statementHtml(pages: number): string {
  const sections: string[] = [];
  for (let p = 1; p <= pages; p++) {
    const lines: string[] = [];
    for (let l = 1; l <= LINES_PER_PAGE; l++) {
      const n = p * 100 + l;
      let extra = `REF ${String(n * 7919).padStart(9, "0")}`;
      if (l % 20 === 0) extra = `contact billing${n}@example.org`;
      if (l % 30 === 7) extra = "card 4111 1111 1111 1111";
      if (l % 25 === 3) extra = `call 07700 900${String(n % 1000).padStart(3, "0")}`;
      lines.push(
        `<div>2026-${String((l % 12) + 1).padStart(2, "0")}-${String((l % 28) + 1).padStart(2, "0")}` +
          `  CARD PURCHASE MERCHANT ${String(n).padStart(5, "0")}  GBP ${(n % 997) + 0.5}  ${extra}</div>`,
      );
    }
    sections.push(`<section>${lines.join("")}</section>`);
  }
  return `<!doctype html><html><head><style>
    body { margin: 0; font: 11px/16px "DejaVu Sans", sans-serif; }
    section { height: 297mm; padding: 40px 48px; box-sizing: border-box; break-after: page; overflow: hidden; }
  </style></head><body>${sections.join("")}</body></html>`;
}

function timeCommand(command: string, args: string[]): number {
  const started = performance.now();
  execFileSync(command, args, { stdio: "ignore" });
  return performance.now() - started;
}

async function measureOpen(browser: Browser, server: PageServer, file: string, pages: number) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  // As the start screen does while it waits for a file: library loaded, worker started.
  await page.evaluate(() => window.harness.preloadPdfjs());
  await page.waitForTimeout(500);
  const url = `${server.origin}/bench/${file}`;

  const opens: number[] = [];
  const profiles: { document: number; getPage: number; text: number; detect: number }[] = [];
  for (let i = 0; i < REPEATS; i++) {
    const result = await page.evaluate(async (u) => {
      const opened = await window.harness.openTimed(u);
      if ("id" in opened) window.harness.close(opened.id);
      return opened;
    }, url);
    if ("error" in result) throw new Error(result.error.message);
    if (result.numPages !== pages)
      throw new Error(`expected ${pages} pages, got ${result.numPages}`);
    opens.push(result.openMs);
    const sequential = await page.evaluate((u) => window.harness.profileOpen(u), url);
    // Reading ahead must change nothing of what the open finds, nor its order.
    if (sequential.fingerprint !== result.fingerprint) {
      throw new Error(`${file}: the open's text and boxes differ from the page-by-page reading`);
    }
    profiles.push(sequential);
  }

  // Heap after one more open, the document kept open (text items and boxes, no rasters).
  const cdp = await context.newCDPSession(page);
  const heap = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    return (await cdp.send("Runtime.getHeapUsage")).usedSize;
  };
  await page.waitForTimeout(300);
  const before = await heap();
  const kept = await page.evaluate((u) => window.harness.openTimed(u), url);
  const after = await heap();

  let renders: number[] = [];
  if (pages === 100 && "id" in kept) {
    renders = await page.evaluate(([id, last]) => window.harness.timeRenders(id, 1, last, 2), [
      kept.id,
      RENDERED_PAGES,
    ] as const);
  }
  await context.close();
  const profile = {
    document: median(profiles.map((p) => p.document)),
    getPage: median(profiles.map((p) => p.getPage)),
    text: median(profiles.map((p) => p.text)),
    detect: median(profiles.map((p) => p.detect)),
  };
  const fingerprint = "id" in kept ? kept.fingerprint : "";
  return { openMs: median(opens), profile, heapDelta: after - before, renders, fingerprint };
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), "velmora-bench-"));
  const outDir = "bench/out/harness";
  const server = await servePage({ kind: "built", page: HARNESS_PAGE, outDir });
  // Served as they are written: the preview looks files up on each request.
  const benchDir = join(outDir, "bench");
  mkdirSync(benchDir, { recursive: true });
  const browser = await launchBrowser();
  const rows: Record<string, unknown>[] = [];
  try {
    for (const pages of PAGE_COUNTS) {
      const file = `statement-${pages}.pdf`;
      const bytes = await chromiumPdf(browser, statementHtml(pages));
      writeFileSync(join(benchDir, file), bytes);
      const path = join(benchDir, file);

      const pdftotext = median(
        Array.from({ length: REPEATS }, () =>
          timeCommand("pdftotext", [path, join(work, "out.txt")]),
        ),
      );
      const measured = await measureOpen(browser, server, file, pages);
      const row: Record<string, unknown> = {
        pages,
        fileKB: round(statSync(path).size / 1024, 0),
        openMsPerPage: round(measured.openMs / pages, 2),
        pdftotextMsPerPage: round(pdftotext / pages, 2),
        ratio: round(measured.openMs / pdftotext, 2),
        documentMs: round(measured.profile.document, 2),
        getPageMsPerPage: round(measured.profile.getPage / pages, 2),
        textMsPerPage: round(measured.profile.text / pages, 2),
        detectMsPerPage: round(measured.profile.detect / pages, 3),
        heapMBPer100Pages: round((measured.heapDelta / 1024 / 1024) * (100 / pages), 2),
        sameAsSequential: true,
        // Page sizes, text runs and boxes hashed: equal across engine versions when they read the
        // same things.
        fingerprint: measured.fingerprint.slice(0, 16),
      };
      if (measured.renders.length) {
        const pdftoppm = timeCommand("pdftoppm", [
          "-r",
          "144",
          "-f",
          "1",
          "-l",
          String(RENDERED_PAGES),
          path,
          join(work, "page"),
        ]);
        row.renderMsPerPage = round(median(measured.renders), 2);
        row.pdftoppmMsPerPage = round(pdftoppm / RENDERED_PAGES, 2);
        row.renderRatio = round(median(measured.renders) / (pdftoppm / RENDERED_PAGES), 2);
      }
      rows.push(row);
      console.log(JSON.stringify(row));
    }
  } finally {
    await browser.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
  mkdirSync("bench/out", { recursive: true });
  writeFileSync("bench/out/pdf.json", JSON.stringify(rows, null, 2) + "\n");
  console.table(rows);
}

await main();
