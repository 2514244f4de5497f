// Application benchmark over the production build (run `npm run build` first): the start
// screen's cold load, the size of what the page loads before the user does anything, and the
// sample statement's whole journey (load, burn, export, download). Run with `npm run bench:app`.
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";
import { launchBrowser } from "../e2e/browser";
import { servePage } from "../e2e/support/pageServer";
import { median, round } from "./stats";

const COLD_RUNS = 15;
const JOURNEY_RUNS = 7;

function initialSizes() {
  const html = readFileSync("dist/index.html", "utf8");
  const loaded = [...html.matchAll(/(?:src|href)="\/(assets\/[^"]+)"/g)].map((m) => m[1]);
  const sizes = loaded.map((file) => {
    const bytes = readFileSync(join("dist", file));
    return {
      file,
      rawKB: round(bytes.length / 1024),
      gzipKB: round(gzipSync(bytes, { level: 9 }).length / 1024),
      brotliKB: round(
        brotliCompressSync(bytes, {
          params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
        }).length / 1024,
      ),
    };
  });
  const lazy = readdirSync("dist/assets").filter((file) => !loaded.includes(`assets/${file}`));
  return { loaded: sizes, lazy };
}

async function main() {
  const server = await servePage({ kind: "dist" });
  const base = server.origin;
  const browser = await launchBrowser();
  try {
    // Cold: a fresh context each time, so no HTTP cache and no service worker.
    const cold: { domContentLoaded: number; startScreen: number; interactive: number }[] = [];
    for (let run = 0; run < COLD_RUNS; run++) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 850 } });
      const page = await context.newPage();
      await page.addInitScript(() => {
        const marks: Record<string, number> = {};
        (window as unknown as { benchMarks: Record<string, number> }).benchMarks = marks;
        new MutationObserver((_, observer) => {
          const button = [...document.querySelectorAll("button")].find(
            (b) => b.textContent?.trim() === "Try Sample Document",
          );
          if (!button) return;
          marks.startScreen = performance.now();
          observer.disconnect();
          // Interactive: the first frame after the screen is in the DOM has been produced and
          // the main thread is free to take the click.
          requestAnimationFrame(() =>
            setTimeout(() => {
              marks.interactive = performance.now();
            }, 0),
          );
        }).observe(document, { childList: true, subtree: true });
      });
      await page.goto(base + "/");
      await page.waitForFunction(
        () =>
          (window as unknown as { benchMarks: { interactive?: number } }).benchMarks.interactive,
      );
      const figures = await page.evaluate(() => {
        const marks = (window as unknown as { benchMarks: Record<string, number> }).benchMarks;
        const [navigation] = performance.getEntriesByType(
          "navigation",
        ) as PerformanceNavigationTiming[];
        return {
          domContentLoaded: navigation.domContentLoadedEventEnd,
          startScreen: marks.startScreen,
          interactive: marks.interactive,
        };
      });
      if (run > 0) cold.push(figures); // the first run warms the browser process itself
      await context.close();
    }

    const journeys: { total: number; load: number; burn: number; exportAndDownload: number }[] = [];
    for (let run = 0; run < JOURNEY_RUNS; run++) {
      const context = await browser.newContext({
        viewport: { width: 1280, height: 850 },
        acceptDownloads: true,
      });
      await context.addInitScript(() => {
        const proto = Navigator.prototype as unknown as Record<string, unknown>;
        delete proto.share;
        delete proto.canShare;
      });
      const page = await context.newPage();
      const started = performance.now();
      await page.goto(base + "/");
      await page.getByRole("button", { name: "Try Sample Document" }).click();
      await page.getByText("4 of 4 suggestions active").waitFor();
      const loaded = performance.now();
      await page.getByRole("button", { name: "Burn (4)" }).click();
      await page.getByRole("button", { name: "Burned ✓" }).waitFor();
      const burned = performance.now();
      await page.getByRole("button", { name: "Export" }).first().click();
      const download = page.waitForEvent("download");
      await page.getByRole("button", { name: "Save Image" }).click();
      await (await download).path();
      const done = performance.now();
      if (run > 0)
        journeys.push({
          total: done - started,
          load: loaded - started,
          burn: burned - loaded,
          exportAndDownload: done - burned,
        });
      await context.close();
    }

    const pick = <T extends object>(rows: T[], key: keyof T) =>
      round(median(rows.map((row) => row[key] as number)));
    const figures = {
      coldStartMs: {
        runs: cold.length,
        domContentLoaded: pick(cold, "domContentLoaded"),
        startScreenInDom: pick(cold, "startScreen"),
        interactive: pick(cold, "interactive"),
        interactiveMax: round(Math.max(...cold.map((c) => c.interactive))),
      },
      initialAssets: initialSizes(),
      sampleJourneyMs: {
        runs: journeys.length,
        total: pick(journeys, "total"),
        loadToFourBoxes: pick(journeys, "load"),
        burn: pick(journeys, "burn"),
        exportAndDownload: pick(journeys, "exportAndDownload"),
      },
    };
    console.log(JSON.stringify(figures, null, 2));
    mkdirSync("bench/out", { recursive: true });
    writeFileSync("bench/out/app.json", JSON.stringify(figures, null, 2) + "\n");
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
