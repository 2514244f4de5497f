// The decode count's own cost per open: `checkDecodeBudget` over the statements the application
// benchmarks open (printed by Chromium) and the 200-page one rewritten by qpdf with object
// streams, median of 25 after a warm-up, in Node on one core.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser } from "../e2e/browser";
import {
  checkDecodeBudget,
  DECODE_BUDGET_CEILING,
} from "../src/intake/pdfjs/document/decodeBudget";
import { benchPdf } from "./appPdfFiles";
import { median, round } from "./stats";

const RUNS = 25;

async function timeCount(bytes: Uint8Array): Promise<number> {
  await checkDecodeBudget(bytes, DECODE_BUDGET_CEILING);
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const started = performance.now();
    await checkDecodeBudget(bytes, DECODE_BUDGET_CEILING);
    times.push(performance.now() - started);
  }
  return median(times);
}

const work = mkdtempSync(join(tmpdir(), "velmora-budget-"));
const browser = await launchBrowser();
try {
  const files: [string, string][] = [];
  for (const pages of [1, 200])
    files.push([`${pages}-page statement`, await benchPdf(browser, work, pages)]);
  const packed = join(work, "packed.pdf");
  execFileSync("qpdf", ["--object-streams=generate", files[1][1], packed]);
  files.push(["200 pages in object streams (qpdf)", packed]);
  for (const [name, path] of files) {
    const bytes = new Uint8Array(readFileSync(path));
    const ms = await timeCount(bytes);
    console.log(`${name}, ${round(bytes.length / 1024, 1)} KiB: count ${round(ms, 2)} ms`);
  }
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
