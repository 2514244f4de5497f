// The open through the window of two or more production builds, taken in turns so that every
// build sees the same machine load: each round runs `pdftotext` once, then opens the file once
// in a fresh page of each build, chosen after the start screen was idle 1.5 s, until its
// suggestions show. Builds are folders holding a `dist/` (a checkout or worktree of another
// commit, built there with `npm run build`). Run with
// `BUILDS=../before,. npm run bench:turns [-- pages,pages rounds]` (default `1,200 7`), under
// `taskset -c 0,1` for a 2-core machine.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launchBrowser } from "../e2e/browser";
import { servePage } from "../e2e/support/pageServer";
import { benchPdf, chooseAndWaitForSuggestions, openStartScreen } from "./appPdfFiles";
import { median } from "./stats";

const IDLE_MS = 1500;

async function main() {
  const pageCounts = (process.argv[2] ?? "1,200").split(",").map(Number);
  const rounds = Number(process.argv[3] ?? 7);
  const builds = (process.env.BUILDS ?? ".").split(",").map((dir) => resolve(dir));
  const here = process.cwd();
  const servers = [];
  // The server serves the dist/ of the folder it was started in.
  for (const build of builds) {
    process.chdir(build);
    servers.push(await servePage({ kind: "dist" }));
  }
  process.chdir(here);
  const work = mkdtempSync(join(tmpdir(), "velmora-turns-"));
  const browser = await launchBrowser();
  try {
    for (const pages of pageCounts) {
      const file = await benchPdf(browser, work, pages);
      const opens: number[][] = builds.map(() => []);
      const pdftotext: number[] = [];
      for (let round = 0; round < rounds; round++) {
        const started = performance.now();
        execFileSync("pdftotext", [file, join(work, "out.txt")]);
        pdftotext.push(performance.now() - started);
        for (const [i, server] of servers.entries()) {
          const { context, page } = await openStartScreen(browser, server.origin, IDLE_MS);
          const marks = await chooseAndWaitForSuggestions(page, file);
          opens[i].push(Math.round(marks.suggestions - marks.chosen));
          await context.close();
        }
      }
      const native = median(pdftotext);
      console.log(`${pages} page(s): pdftotext ${Math.round(native)} ms`);
      builds.forEach((build, i) => {
        const open = median(opens[i]);
        const ratio = (open / native).toFixed(2);
        console.log(`  ${build}: ${open} ms (${ratio} ×), every open ${opens[i].join(" ")}`);
      });
    }
  } finally {
    await browser.close();
    for (const server of servers) await server.close();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
