// PDF journeys through the application as a user makes them, over the production build (run
// `npm run build` first), beside the command-line tools on the same files in the same run:
// choosing a 1-page and a 200-page PDF until its suggestions show (beside `pdftotext`), and
// burning a 20-page PDF from "Burn (N)" until "Burned ✓" (beside `pdftoppm -r 144` + `img2pdf`).
// Run with `npm run bench:app-pdf`.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { type Browser, type Page } from "playwright-core";
import { launchBrowser } from "../e2e/browser";
import { servePage } from "../e2e/support/pageServer";
import { chromiumPdf } from "../e2e/pdfFixtures";

const RUNS = 5;
/** How long the start screen sits idle before the file is chosen. */
const IDLE_MS = 1500;
/** How long the boxes are looked over before Burn is pressed, the studio idle meanwhile. */
const REVIEW_MS = 1500;

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const round = (value: number) => Math.round(value * 10) / 10;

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

function timed(command: string, args: string[]): number {
  const started = performance.now();
  execFileSync(command, args, { stdio: "ignore", maxBuffer: 256 * 1024 * 1024 });
  return performance.now() - started;
}

function nativeBurnMs(file: string, work: string): number {
  const dir = mkdtempSync(join(work, "native-"));
  try {
    const started = performance.now();
    execFileSync("pdftoppm", ["-r", "144", "-png", file, join(dir, "page")]);
    const pngs = readdirSync(dir)
      .filter((name) => name.endsWith(".png"))
      .sort()
      .map((name) => join(dir, name));
    execFileSync("img2pdf", [...pngs, "-o", join(dir, "out.pdf")]);
    return performance.now() - started;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Marks, in page time, when a file is chosen and when the suggestions line first shows. */
function installMarks() {
  const marks: Record<string, number> = {};
  (window as unknown as { benchMarks: Record<string, number> }).benchMarks = marks;
  document.addEventListener("change", () => (marks.chosen ??= performance.now()), true);
  new MutationObserver(() => {
    if (marks.chosen === undefined || marks.suggestions !== undefined) return;
    if (/\d+ of \d+ suggestions active/.test(document.body.innerText)) {
      marks.suggestions = performance.now();
    }
  }).observe(document, { childList: true, subtree: true, characterData: true });
}

async function openThroughUi(browser: Browser, base: string, file: string, idleMs: number) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 850 } });
  const page = await context.newPage();
  await page.addInitScript(installMarks);
  await page.goto(base + "/");
  await page.getByRole("button", { name: "Try Sample Document" }).waitFor();
  await page.waitForTimeout(idleMs);
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "Browse Files" }).click();
  await (await chooser).setFiles(file);
  await page.getByText(/\d+ of \d+ suggestions active/).waitFor({ timeout: 60_000 });
  const marks = await page.evaluate(
    () => (window as unknown as { benchMarks: Record<string, number> }).benchMarks,
  );
  return { page, context, openMs: marks.suggestions - marks.chosen };
}

async function burnThroughUi(page: Page, reviewMs: number): Promise<number> {
  const burn = page.getByRole("button", { name: /^Burn \(\d+\)$/ }).first();
  await burn.waitFor();
  await page.waitForTimeout(reviewMs);
  const started = performance.now();
  await burn.click();
  await page.getByRole("button", { name: "Burned ✓" }).first().waitFor({ timeout: 120_000 });
  return performance.now() - started;
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), "velmora-bench-"));
  const server = await servePage({ kind: "dist" });
  const base = server.origin;
  const browser = await launchBrowser();
  const figures: Record<string, unknown> = {};
  try {
    const files: Record<number, string> = {};
    for (const pages of [1, 20, 200]) {
      files[pages] = join(work, `statement-${pages}.pdf`);
      writeFileSync(files[pages], await chromiumPdf(browser, statementHtml(pages)));
    }

    for (const pages of [1, 200]) {
      const opens: number[] = [];
      const atOnce: number[] = [];
      const pdftotext: number[] = [];
      for (let run = 0; run < RUNS; run++) {
        pdftotext.push(timed("pdftotext", [files[pages], join(work, "out.txt")]));
        const idle = await openThroughUi(browser, base, files[pages], IDLE_MS);
        opens.push(idle.openMs);
        await idle.context.close();
        if (pages === 1) {
          const cold = await openThroughUi(browser, base, files[pages], 0);
          atOnce.push(cold.openMs);
          await cold.context.close();
        }
      }
      figures[`open${pages}Page`] = {
        chosenToSuggestionsMs: round(median(opens)),
        ...(atOnce.length ? { chosenAtOnceMs: round(median(atOnce)) } : {}),
        pdftotextMs: round(median(pdftotext)),
        ratio: Math.round((median(opens) / median(pdftotext)) * 100) / 100,
      };
      console.log(`${pages} page(s):`, JSON.stringify(figures[`open${pages}Page`]));
    }

    const burns: number[] = [];
    const burnsAtOnce: number[] = [];
    const natives: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      natives.push(nativeBurnMs(files[20], work));
      for (const [reviewMs, times] of [
        [REVIEW_MS, burns],
        [0, burnsAtOnce],
      ] as const) {
        const opened = await openThroughUi(browser, base, files[20], IDLE_MS);
        times.push(await burnThroughUi(opened.page, reviewMs));
        await opened.context.close();
      }
    }
    figures.burn20Pages = {
      burnToBurnedMs: round(median(burns)),
      pressedAtOnceMs: round(median(burnsAtOnce)),
      msPerPage: round(median(burns) / 20),
      pdftoppmImg2pdfMs: round(median(natives)),
      ratio: Math.round((median(burns) / median(natives)) * 100) / 100,
    };
    console.log("burn, 20 pages:", JSON.stringify(figures.burn20Pages));
    mkdirSync("bench/out", { recursive: true });
    writeFileSync("bench/out/app-pdf.json", JSON.stringify(figures, null, 2) + "\n");
  } finally {
    await browser.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
