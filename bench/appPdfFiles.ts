// The files and page marks of the application's PDF benchmarks: statement PDFs of 1, 20 and 200
// pages, and a long document of short pages (kept in bench/out/, since printing 5,000 pages
// takes Chromium minutes).
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { chromiumPdf } from "../e2e/pdfFixtures";
import { shortPagesPdf } from "./shortPages";

/** Page counts from this one up are short pages rather than statement pages. */
export const SHORT_PAGES_FROM = 1000;

/** Statement pages of 40 lines, a card number, an e-mail address and an IBAN on each. */
function statementHtml(pages: number): string {
  const sections: string[] = [];
  for (let p = 1; p <= pages; p++) {
    const lines = Array.from({ length: 40 }, (_, l) => {
      const n = p * 100 + l;
      let extra = `REF ${String(n * 7919).padStart(9, "0")}`;
      if (l === 5) extra = "card 4716-2093-5581-7742";
      if (l === 17) extra = `contact billing${n}@example.org`;
      if (l === 29) extra = "IBAN GB56QXRV20713558820461";
      return `<div>2026-05-${String((l % 28) + 1).padStart(2, "0")}  PAYMENT ${n}  GBP ${(n % 997) + 0.5}  ${extra}</div>`;
    });
    sections.push(`<section>${lines.join("")}</section>`);
  }
  return `<!doctype html><html><head><style>
    body { margin: 0; font: 11px/18px "DejaVu Sans", sans-serif; }
    section { height: 297mm; padding: 48px; box-sizing: border-box; break-after: page; overflow: hidden; }
  </style></head><body>${sections.join("")}</body></html>`;
}

/** The benchmark PDF of `pages` pages, written into `work`; yields its path. */
export async function benchPdf(browser: Browser, work: string, pages: number): Promise<string> {
  if (pages < SHORT_PAGES_FROM) {
    const path = join(work, `statement-${pages}.pdf`);
    writeFileSync(path, await chromiumPdf(browser, statementHtml(pages)));
    return path;
  }
  const kept = join("bench/out", `short-pages-${pages}.pdf`);
  if (!existsSync(kept)) {
    mkdirSync("bench/out", { recursive: true });
    writeFileSync(kept, await shortPagesPdf(browser, pages));
  }
  const path = join(work, `short-pages-${pages}.pdf`);
  writeFileSync(path, readFileSync(kept));
  return path;
}

export interface BenchMarks {
  chosen: number;
  suggestions: number;
}

/**
 * Marks, in page time and in the browser's trace, when a file is chosen and when the
 * suggestions line first shows.
 */
export function installMarks() {
  const marks: Record<string, number> = {};
  (window as unknown as { benchMarks: Record<string, number> }).benchMarks = marks;
  document.addEventListener(
    "change",
    () => {
      if (marks.chosen !== undefined) return;
      marks.chosen = performance.now();
      performance.mark("bench-chosen");
    },
    true,
  );
  // Only what changed is read: reading the whole page's text at every change would itself
  // cost the open a good part of its time. (No named inner functions: the page gets this
  // function's source, without the helpers the bundler adds for names.)
  const observer = new MutationObserver((records) => {
    if (marks.chosen === undefined) return;
    for (const record of records) {
      const nodes = record.type === "characterData" ? [record.target] : [...record.addedNodes];
      if (nodes.some((node) => /\d+ of \d+ suggestions active/.test(node.textContent ?? ""))) {
        marks.suggestions = performance.now();
        performance.mark("bench-suggestions");
        // Nothing of the benchmark's own runs on the page afterwards.
        observer.disconnect();
        return;
      }
    }
  });
  observer.observe(document, { childList: true, subtree: true, characterData: true });
}

/**
 * A fresh page on the start screen of the build at `origin`, left idle for `idleMs` once the
 * start screen shows; the marks, then what `prepare` adds to the page, are in place before it
 * loads.
 */
export async function openStartScreen(
  browser: Browser,
  origin: string,
  idleMs: number,
  prepare?: (page: Page) => Promise<void>,
) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 850 } });
  const page = await context.newPage();
  await page.addInitScript(installMarks);
  await prepare?.(page);
  await page.goto(origin + "/");
  await page.getByRole("button", { name: "Try Sample Document" }).waitFor();
  await page.waitForTimeout(idleMs);
  return { context, page };
}

/** Chooses `file` through the start screen's file button; settles with the page's marks once
 * its suggestions show. */
export async function chooseAndWaitForSuggestions(page: Page, file: string): Promise<BenchMarks> {
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "Browse Files" }).click();
  await (await chooser).setFiles(file);
  // Polled rarely: a locator's text search on every frame would itself load the page.
  await page.waitForFunction(
    () => (window as unknown as { benchMarks: BenchMarks }).benchMarks.suggestions !== undefined,
    null,
    { timeout: 180_000, polling: 100 },
  );
  return page.evaluate(() => (window as unknown as { benchMarks: BenchMarks }).benchMarks);
}
