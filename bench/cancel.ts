// Cancel benchmark over the production build (run `npm run build` first): the time from pressing
// Cancel to a usable screen, for a load stuck in the PDF engine (one page nesting 200,000 q … Q
// pairs) and for a 200-page burn stopped half way. Run with `npm run bench:cancel`.
import { launchBrowser } from "../e2e/browser";
import { servePage } from "../e2e/support/pageServer";
import {
  burnStripGone,
  dropFile,
  startScreenReady,
  timeCancel,
  waitForStudio,
} from "../e2e/appSession";
import { nestedSaveStatePdf, textPdf } from "../e2e/pdfFixtures";
import { median, round } from "./stats";

const LOAD_RUNS = 7;
const BURN_RUNS = 5;
const TARGET_MS = 500;

async function main() {
  const server = await servePage({ kind: "dist" });
  const base = server.origin;
  const browser = await launchBrowser();
  const hostile = await nestedSaveStatePdf(200_000);
  const letter = await textPdf([{ size: [612, 792], lines: ["Contact: anna@example.com"] }]);
  const long = await textPdf(
    Array.from({ length: 200 }, (_, i) => ({
      size: [612, 792] as [number, number],
      lines: [`Statement page ${i + 1}`, `Contact: holder${i + 1}@example.com`],
    })),
  );
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 850 } });
    const page = await context.newPage();
    await page.goto(base + "/");

    const loadCancel: number[] = [];
    const nextOpen: number[] = [];
    for (let run = 0; run < LOAD_RUNS; run++) {
      await dropFile(page, "nested.pdf", "application/pdf", hostile);
      await page.getByRole("button", { name: "Cancel" }).waitFor();
      // Let the engine get well into the page first.
      await page.waitForTimeout(1500);
      loadCancel.push(await timeCancel(page, "[data-testid=drop-zone]", startScreenReady));
      const started = Date.now();
      await dropFile(page, "letter.pdf", "application/pdf", letter);
      await waitForStudio(page);
      nextOpen.push(Date.now() - started);
      await page.getByTitle("Open another file").click();
      await page.getByRole("button", { name: "Browse Files" }).waitFor();
    }

    await dropFile(page, "long.pdf", "application/pdf", long);
    await waitForStudio(page);
    const burnCancel: number[] = [];
    const pageAtCancel: number[] = [];
    for (let run = 0; run < BURN_RUNS; run++) {
      await page
        .getByRole("button", { name: /^Burn \(/ })
        .first()
        .click();
      await page.waitForFunction(
        () => {
          const text = document.querySelector("[data-testid=burn-progress]")?.textContent ?? "";
          return Number(/page (\d+) of 200/.exec(text)?.[1] ?? 0) >= 100;
        },
        undefined,
        { timeout: 300_000 },
      );
      pageAtCancel.push(
        await page.evaluate(() =>
          Number(
            /page (\d+) of/.exec(
              document.querySelector("[data-testid=burn-progress]")?.textContent ?? "",
            )?.[1],
          ),
        ),
      );
      burnCancel.push(await timeCancel(page, "[data-testid=burn-progress]", burnStripGone));
      // Let the stopped pipeline wind down before the next run.
      await page.waitForTimeout(1000);
    }
    await context.close();

    const report = {
      target_ms: TARGET_MS,
      nested_q_load: {
        runs: LOAD_RUNS,
        cancel_to_usable_start_screen_ms: {
          median: round(median(loadCancel)),
          max: round(Math.max(...loadCancel)),
        },
        next_pdf_opens_ms: { median: median(nextOpen), max: Math.max(...nextOpen) },
      },
      burn_200_pages: {
        runs: BURN_RUNS,
        cancelled_at_page: pageAtCancel,
        cancel_to_usable_studio_ms: {
          median: round(median(burnCancel)),
          max: round(Math.max(...burnCancel)),
        },
      },
    };
    console.log(JSON.stringify(report, null, 2));
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
