// PDF journeys through the application as a user makes them, over the production build (run
// `npm run build` first), beside the command-line tools on the same files in the same run:
// choosing a 1-page and a 200-page PDF until its suggestions show (beside `pdftotext`), and
// burning a 20-page PDF from "Burn (N)" until "Burned ✓" (beside `pdftoppm -r 144` + `img2pdf`).
// Run with `npm run bench:app-pdf`.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { type Browser, type Page } from "playwright-core";
import { launchBrowser } from "../e2e/browser";
import { servePage } from "../e2e/support/pageServer";
import {
  benchPdf,
  chooseAndWaitForSuggestions,
  openStartScreen,
  SHORT_PAGES_FROM,
} from "./appPdfFiles";
import { browserMemory } from "./processMemory";
import { median, ratio, round } from "./stats";
import { timedTool, toolsBurnMs } from "./tools";

/** Runs of each case; `BENCH_RUNS` sets fewer for a quick look (the figures are then not medians of five). */
const RUNS = Number(process.env.BENCH_RUNS) || 5;
/** How long the start screen sits idle before the file is chosen. */
const IDLE_MS = 1500;
/** How long the boxes are looked over before Burn is pressed, the studio idle meanwhile. */
const REVIEW_MS = 1500;

async function openThroughUi(
  browser: Browser,
  base: string,
  file: string,
  idleMs: number,
  alsoInPage?: (forMs: number) => void,
  forMs = 0,
) {
  const { context, page } = await openStartScreen(browser, base, idleMs, async (page) => {
    if (alsoInPage) await page.addInitScript(alsoInPage, forMs);
  });
  const marks = await chooseAndWaitForSuggestions(page, file);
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

/**
 * In the page, from the moment the suggestions show: the script thread's tasks over 50 ms in the
 * next `forMs`, and how long a click on Burn takes to show the burn's progress strip.
 */
function watchAfterShown(forMs: number) {
  const watch = { longTasks: [] as number[], clickAt: 0, answeredAt: 0 };
  (window as unknown as { benchWatch: typeof watch }).benchWatch = watch;
  const marks = (window as unknown as { benchMarks: Record<string, number> }).benchMarks;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      const shown = marks.suggestions;
      if (shown !== undefined && entry.startTime >= shown && entry.startTime < shown + forMs) {
        watch.longTasks.push(entry.duration);
      }
    }
  }).observe({ type: "longtask", buffered: true });
  document.addEventListener(
    "click",
    (event) => {
      if (marks.suggestions !== undefined) watch.clickAt ||= event.timeStamp;
    },
    true,
  );
  // Watches only from the click on, and stops at the answer.
  const answer = new MutationObserver(() => {
    if (document.querySelector("[data-testid=burn-progress]")) {
      watch.answeredAt = performance.now();
      answer.disconnect();
    }
  });
  document.addEventListener(
    "click",
    () => {
      if (marks.suggestions !== undefined && !watch.answeredAt) {
        answer.observe(document, { childList: true, subtree: true });
      }
    },
    true,
  );
}

const AFTER_SHOWN_MS = 5000;

/**
 * A long document opened and its peak memory over all browser processes; then either the studio
 * is left alone for five seconds (the tasks over 50 ms that the open's own aftermath runs), or
 * Burn is pressed as soon as the studio shows (how long the click waits for an answer, and the
 * tasks over 50 ms while the burn runs, which are the burn's).
 */
async function openLongDocument(browser: Browser, base: string, file: string, pressBurn: boolean) {
  const memory = browserMemory();
  const opened = await openThroughUi(browser, base, file, IDLE_MS, watchAfterShown, AFTER_SHOWN_MS);
  const peakMB = memory.stop();
  if (pressBurn) {
    const burn = opened.page.getByRole("button", { name: /^Burn \(\d+\)$/ }).first();
    await burn.click();
    await opened.page.getByTestId("burn-progress").first().waitFor({ timeout: 120_000 });
  }
  await opened.page.waitForFunction(
    (forMs) => {
      const marks = (window as unknown as { benchMarks: Record<string, number> }).benchMarks;
      return performance.now() > marks.suggestions + forMs;
    },
    AFTER_SHOWN_MS,
    { timeout: 120_000 },
  );
  const watch = await opened.page.evaluate(
    () =>
      (
        window as unknown as {
          benchWatch: { longTasks: number[]; clickAt: number; answeredAt: number };
        }
      ).benchWatch,
  );
  await opened.context.close();
  return {
    openMs: opened.openMs,
    peakMB,
    burnAnswersMs: pressBurn ? watch.answeredAt - watch.clickAt : undefined,
    longestTaskMs: Math.max(0, ...watch.longTasks),
  };
}

async function main() {
  // Cases may be given on the command line: npm run bench:app-pdf -- 1 200 5000 burn
  const requested = process.argv.slice(2);
  const cases = requested.length ? requested : ["1", "200", "burn"];
  const work = mkdtempSync(join(tmpdir(), "velmora-bench-"));
  const server = await servePage({ kind: "dist" });
  const base = server.origin;
  const browser = await launchBrowser();
  const figures: Record<string, unknown> = {};
  try {
    for (const pages of cases.filter((c) => c !== "burn").map(Number)) {
      const file = await benchPdf(browser, work, pages);
      const opens: number[] = [];
      const atOnce: number[] = [];
      const pdftotext: number[] = [];
      const alone: Awaited<ReturnType<typeof openLongDocument>>[] = [];
      const burned: Awaited<ReturnType<typeof openLongDocument>>[] = [];
      for (let run = 0; run < RUNS; run++) {
        pdftotext.push(timedTool("pdftotext", [file, join(work, "out.txt")]));
        if (pages >= SHORT_PAGES_FROM) {
          alone.push(await openLongDocument(browser, base, file, false));
          burned.push(await openLongDocument(browser, base, file, true));
          opens.push(alone[alone.length - 1].openMs, burned[burned.length - 1].openMs);
          continue;
        }
        const idle = await openThroughUi(browser, base, file, IDLE_MS);
        opens.push(idle.openMs);
        await idle.context.close();
        if (pages === 1) {
          const cold = await openThroughUi(browser, base, file, 0);
          atOnce.push(cold.openMs);
          await cold.context.close();
        }
      }
      figures[`open${pages}Page`] = {
        chosenToSuggestionsMs: round(median(opens)),
        ...(atOnce.length ? { chosenAtOnceMs: round(median(atOnce)) } : {}),
        pdftotextMs: round(median(pdftotext)),
        ratio: ratio(median(opens), median(pdftotext)),
        ...(alone.length
          ? {
              peakBrowserMB: round(median([...alone, ...burned].map((l) => l.peakMB))),
              burnAnswersClickMs: round(median(burned.map((l) => l.burnAnswersMs!))),
              longestTaskAfterShownMs: round(median(alone.map((l) => l.longestTaskMs))),
              longestTaskWhileBurningMs: round(median(burned.map((l) => l.longestTaskMs))),
              every: [...alone, ...burned].map((l) => ({
                openMs: round(l.openMs),
                peakMB: round(l.peakMB),
                ...(l.burnAnswersMs === undefined ? {} : { burnAnswersMs: round(l.burnAnswersMs) }),
                longestTaskMs: round(l.longestTaskMs),
              })),
            }
          : { everyOpenMs: opens.map(round), everyPdftotextMs: pdftotext.map(round) }),
      };
      console.log(`${pages} page(s):`, JSON.stringify(figures[`open${pages}Page`]));
    }

    if (cases.includes("burn")) {
      const file = await benchPdf(browser, work, 20);
      const burns: number[] = [];
      const burnsAtOnce: number[] = [];
      const natives: number[] = [];
      for (let run = 0; run < RUNS; run++) {
        natives.push(toolsBurnMs(file, work));
        for (const [reviewMs, times] of [
          [REVIEW_MS, burns],
          [0, burnsAtOnce],
        ] as const) {
          const opened = await openThroughUi(browser, base, file, IDLE_MS);
          times.push(await burnThroughUi(opened.page, reviewMs));
          await opened.context.close();
        }
      }
      figures.burn20Pages = {
        burnToBurnedMs: round(median(burns)),
        pressedAtOnceMs: round(median(burnsAtOnce)),
        msPerPage: round(median(burns) / 20),
        pdftoppmImg2pdfMs: round(median(natives)),
        ratio: ratio(median(burns), median(natives)),
      };
      console.log("burn, 20 pages:", JSON.stringify(figures.burn20Pages));
    }
    mkdirSync("bench/out", { recursive: true });
    writeFileSync("bench/out/app-pdf.json", JSON.stringify(figures, null, 2) + "\n");
  } finally {
    await browser.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
