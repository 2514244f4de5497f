// Burn benchmark: a Letter text PDF burned at scale 2 in headless Chromium, beside the native
// flatten pipeline a user would otherwise reach for (pdftoppm at 144 dpi, the same pixel size,
// then img2pdf), in the same run. Run with `npm run bench:burn [-- pages...]`.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { type Page } from "playwright-core";
import { launchBrowser } from "../e2e/browser";
import { callInPage, servePage } from "../e2e/support/pageServer";
import type { BenchBoxes } from "./burnHarness";
import { median } from "./stats";

// BENCH_BOXES=text burns suggested text boxes, which the burn grows over the ink they cut,
// instead of drawn zones, which it leaves as drawn.
const BOXES: BenchBoxes = process.env.BENCH_BOXES === "text" ? "text" : "zones";
const PARAGRAPH =
  "The typesetting engine reads its input line by line, turning characters into tokens and tokens into boxes and glue; " +
  "a paragraph is broken into lines by minimising the total demerits over all feasible breakpoints, and pages are " +
  "built from the vertical list when the accumulated material exceeds the target height. Account 4716-2093-5581-7742 " +
  "and reference GB56QXRV20713558820461 appear in running text so that the boxes have something to cover. ";

/** A text-dense Letter document of `pages` pages, printed by Chromium (embedded subset fonts). */
async function makeTextPdf(page: Page, pages: number): Promise<Buffer> {
  const sections: string[] = [];
  for (let p = 1; p <= pages; p++) {
    const rows = Array.from(
      { length: 5 },
      (_, r) =>
        `<tr><td>${p}.${r}</td><td>Item ${r * 17 + p}</td><td>${(r * 1234.56 + p).toFixed(2)}</td></tr>`,
    ).join("");
    sections.push(
      `<section style="break-after: page"><h2>Chapter ${p}: Paragraph building</h2>` +
        `<p>${PARAGRAPH.repeat(4)}</p><table border="1" cellspacing="0">${rows}</table>` +
        `<p>${PARAGRAPH.repeat(3)}</p><pre>\\def\\macro#1{\\hbox to 10pt{#1\\hss}}</pre></section>`,
    );
  }
  await page.setContent(
    `<html><body style="font: 10pt/1.35 serif; margin: 0">${sections.join("")}</body></html>`,
  );
  const pdf = await page.pdf({
    format: "Letter",
    margin: { top: "0.8in", bottom: "0.8in", left: "1in", right: "1in" },
  });
  return Buffer.from(pdf);
}

function runNative(pdfFile: string, dir: string) {
  const started = performance.now();
  execFileSync("pdftoppm", ["-r", "144", "-png", pdfFile, join(dir, "page")]);
  const rendered = performance.now();
  const pngs = readdirSync(dir)
    .filter((name) => name.startsWith("page") && name.endsWith(".png"))
    .sort()
    .map((name) => join(dir, name));
  const output = join(dir, "native.pdf");
  execFileSync("img2pdf", [...pngs, "-o", output]);
  const ms = performance.now() - started;
  return { ms, renderMs: rendered - started, outputBytes: statSync(output).size };
}

const RUNS = 5;

/** The pages' pixels as poppler draws them at 144 dpi, one PPM a page. */
function rasterise(pdfFile: string, pages: number[]): Buffer[] {
  return pages.map((n) =>
    execFileSync("pdftoppm", ["-r", "144", "-f", `${n}`, "-l", `${n}`, pdfFile], {
      maxBuffer: 64 * 1024 * 1024,
    }),
  );
}

interface BurnFigures {
  pages: number;
  ms: number;
  marks: number[];
  outputBytes: number;
  baselineHeap: number;
  peakHeap: number;
  retainedHeap: number;
  closedHeap: number;
  output?: string;
}

const HARNESS = "/bench/burnHarness.ts";
const ENCODINGS = ["pixels", "png"] as const;
const LABELS = {
  pixels: "rows in workers (default)",
  png: "PNG image data as is",
};

const mb = (bytes: number) => (bytes / 1024 / 1024).toFixed(1);

async function main() {
  const pageCounts = process.argv.slice(2).map(Number).filter(Boolean);
  const counts = pageCounts.length ? pageCounts : [20, 100];
  const dir = mkdtempSync(join(tmpdir(), "velmora-bench-"));
  const dev = await servePage({ kind: "source" });
  const browser = await launchBrowser(["--enable-precise-memory-info", "--js-flags=--expose-gc"]);
  try {
    const page = await browser.newPage();
    for (const count of counts) {
      const pdf = await makeTextPdf(page, count);
      const pdfFile = join(dir, `text-${count}.pdf`);
      writeFileSync(pdfFile, pdf);
      const pageCount = Number(
        /Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [pdfFile]).toString())?.[1],
      );
      await page.goto(dev.url);
      const base64 = pdf.toString("base64");
      const runs: Record<string, BurnFigures> = {};
      for (const encoding of ENCODINGS) {
        await page.goto(dev.url);
        runs[encoding] = await callInPage<BurnFigures>(
          page,
          HARNESS,
          "runBurn",
          base64,
          encoding,
          true,
          true,
          BOXES,
        );
      }
      // The default path and the render alone, taken in turns so that both see the same load;
      // these burns do not sample the heap, whose precise reading takes script-thread time.
      const defaultMs: number[] = [];
      const renderMs: number[] = [];
      let rendered = { ms: 0, baselineHeap: 0, retainedHeap: 0 };
      for (let run = 0; run < RUNS; run++) {
        await page.goto(dev.url);
        rendered = await callInPage<typeof rendered>(page, HARNESS, "renderOnly", base64);
        renderMs.push(rendered.ms);
        await page.goto(dev.url);
        const burned = await callInPage<BurnFigures>(
          page,
          HARNESS,
          "runBurn",
          base64,
          "pixels",
          false,
          false,
          BOXES,
        );
        defaultMs.push(burned.ms);
      }
      const ours = { ...runs.pixels, ms: median(defaultMs) };
      // The default path writes the same pixels as the platform's PNG encoder.
      const written = (encoding: string) => {
        const file = join(dir, `burned-${encoding}-${count}.pdf`);
        writeFileSync(file, Buffer.from(runs[encoding].output!, "base64"));
        return file;
      };
      const checked = [1, Math.ceil(pageCount / 2), pageCount];
      const reference = rasterise(written("png"), checked);
      const mine = rasterise(written("pixels"), checked);
      const samePixels = checked.every((_, i) => mine[i].equals(reference[i]));
      if (!samePixels) throw new Error("the default burn's pixels differ from the PNG path's");
      await page.goto(dev.url);
      const stages = await callInPage<Record<string, number>>(
        page,
        "/bench/burnHarness.ts",
        "profileStages",
        base64,
      );
      const nativeDir = mkdtempSync(join(dir, "native-"));
      const native = runNative(pdfFile, nativeDir);
      rmSync(nativeDir, { recursive: true, force: true });
      const perPage = (ms: number) => (ms / pageCount).toFixed(1);
      console.log(
        `\n${pageCount} Letter pages (${mb(pdf.length)} MB source), 1224 x 1584 pixels a page`,
      );
      for (const encoding of ENCODINGS) {
        const run = runs[encoding];
        console.log(
          `  burn, ${LABELS[encoding].padEnd(32)} ${perPage(run.ms)} ms/page  total ${run.ms.toFixed(0)} ms  output ${mb(run.outputBytes)} MB  heap ${mb(run.baselineHeap)} -> peak ${mb(run.peakHeap)} MB, ${mb(run.retainedHeap)} kept, ${mb(run.closedHeap)} once closed`,
        );
      }
      console.log(
        `  ${"render only, rasters dropped".padEnd(37)} ${perPage(median(renderMs))} ms/page  heap ${mb(rendered.baselineHeap)} -> ${mb(rendered.retainedHeap)} MB kept by the open source`,
      );
      console.log(
        `  ratio burn / render only               ${(ours.ms / median(renderMs)).toFixed(2)} (medians of ${defaultMs.length} burns, ${renderMs.length} renders, in turns: ${defaultMs.map((ms) => ms.toFixed(0)).join(" ")} / ${renderMs.map((ms) => ms.toFixed(0)).join(" ")} ms)`,
      );
      console.log(
        `  pixels of pages ${checked.join(", ")}                  ${samePixels ? "the same" : "DIFFERENT"} as the PNG path's (pdftoppm)`,
      );
      console.log(
        `  pdftoppm + img2pdf                     ${perPage(native.ms)} ms/page  total ${native.ms.toFixed(0)} ms  output ${mb(native.outputBytes)} MB  (render ${native.renderMs.toFixed(0)} ms)`,
      );
      console.log(
        `  ratio burn / native                    ${(ours.ms / native.ms).toFixed(2)} time, ${(ours.outputBytes / native.outputBytes).toFixed(2)} size`,
      );
      console.log(
        `  stages, ms/page                        ${Object.entries(stages)
          .map(([stage, ms]) => `${stage} ${ms.toFixed(1)}`)
          .join(", ")}`,
      );
      const half = Math.floor(ours.marks.length / 2);
      if (half > 1) {
        const first = ours.marks[half] / half;
        const second = (runs.pixels.ms - ours.marks[half]) / (ours.marks.length - half);
        console.log(
          `  linearity (first burn)                 first half ${first.toFixed(1)} ms/page, second half ${second.toFixed(1)} ms/page`,
        );
      }
    }
  } finally {
    await browser.close();
    await dev.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
