// The desktop window beside Chromium and the command-line tools, on the same production build in
// the same run, in turns: a file chosen in the window's real GTK file chooser (Browse Files, the
// path typed, Return) until "N of N suggestions active" shows, and "Burn (N)" until "Burned ✓",
// each timed in the page by the same script in both engines (bench/desktop/page.js).
//   npm run bench:desktop [-- cases...]   (manual 200 1 burn engines, the default; also line:
//                                          a 20 MB text line, shows: 1,000,000 text-show operators)
//   taskset -c 0,1 npm run bench:desktop       (a 2-core machine)
// Each case prints the 1-minute load before and after it; its ratios are reported only when
// neither is over 2 (BENCH_ANY_LOAD=1 reports them anyway). A pick the chooser loses is tried
// again once, and the figures say so.
// Builds the front end and the native tree first (BENCH_NO_BUILD=1 uses what is there);
// NATIVE_BUILD names the native build folder (default build/native). Runs under its own Xvfb.
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { Browser } from "playwright-core";
import { launchBrowser } from "../e2e/browser";
import { servePage } from "../e2e/support/pageServer";
import { benchPdf } from "./appPdfFiles";
import { pdftexManual } from "./desktop/manual";
import { longLinePdf, textShowsPdf } from "./desktop/stressPdfs";
import { engineFigures } from "./desktop/engines";
import { DesktopWindow, pageScriptCall, type PageConfig, type Report } from "./desktop/window";
import { ranUnderOwnDisplay } from "./ownDisplay";
import { median, ratio, round } from "./stats";
import { timedTool, toolsBurnMs } from "./tools";

/** Runs of each case; `BENCH_RUNS` sets fewer for a quick look (the figures are then not medians of five). */
const RUNS = Number(process.env.BENCH_RUNS) || 5;
/** How long the start screen sits idle before the file is chosen. */
const IDLE_MS = 1500;
/** How long the boxes are looked over before Burn is pressed. */
const REVIEW_MS = 1500;
const root = resolve(import.meta.dirname, "..");
const nativeBuild = resolve(process.env.NATIVE_BUILD ?? join(root, "build", "native"));
const probed = join(nativeBuild, "tests", "velmora-studio-probed");

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));
const sha256 = (path: string) => createHash("sha256").update(readFileSync(path)).digest("hex");

interface Journey {
  openMs: number;
  /** In the window only: from the Return in the file chooser to the suggestions' report. */
  returnToShownMs?: number;
  burnMs?: number;
  burnAttribution?: unknown;
  /** The burned PDF's SHA-256, when it was saved. */
  output?: string;
  ready: Report | Record<string, unknown>;
  shown: Report | Record<string, unknown>;
}

/** How long after the chooser's Return the page must hear of the file before the pick counts as lost. */
const PICK_LOST_MS = 30000;

/** Picks lost by the window's chooser in this run, each tried again once. */
let lostPicks = 0;

/** The pick was made but the page never heard of the file. */
class LostPick extends Error {}

async function throughWindow(file: string, config: PageConfig, retried = false): Promise<Journey> {
  const window = new DesktopWindow(probed, config);
  try {
    const ready = await window.waitFor("bench-ready", 60000);
    await sleep(IDLE_MS);
    const returnedAt = await window.choose(file, Number(ready.x), Number(ready.y));
    await window.waitFor("bench-chosen", PICK_LOST_MS).catch((error: Error) => {
      throw new LostPick(error.message);
    });
    const shown = await window.waitFor("bench-suggestions", 180000);
    const journey: Journey = {
      openMs: Number(shown.openMs),
      returnToShownMs: shown.receivedAt - returnedAt,
      ready,
      shown,
    };
    if (config.burn) {
      const burned = await window.waitFor("bench-burned", 600000);
      journey.burnMs = Number(burned.burnMs);
      journey.burnAttribution = burned.attribution;
      if (config.save) {
        const saved = await window.waitFor("download-finished", 60000);
        journey.output = sha256(String(saved.path));
      }
    }
    return journey;
  } catch (error) {
    if (!(error instanceof LostPick) || retried) throw error;
    lostPicks++;
    console.log("the window's chooser lost its pick; choosing again in a new window");
    await window.close();
    return throughWindow(file, config, true);
  } finally {
    await window.close();
  }
}

/** The machine's load over the last minute. */
const loadNow = () => Number(readFileSync("/proc/loadavg", "utf8").split(" ")[0]);

/** Above this load the engines slow unequally, and a ratio between them shows nothing. */
const QUIET_LOAD = 2;

async function throughChromium(
  browser: Browser,
  origin: string,
  file: string,
  config: PageConfig,
  work: string,
): Promise<Journey> {
  const context = await browser.newContext({
    viewport: { width: 1280, height: 850 },
    acceptDownloads: true,
  });
  try {
    const page = await context.newPage();
    await page.addInitScript({
      content: `window.benchReports = [];
var send = function (kind, data) { window.benchReports.push(Object.assign({ kind: "bench-" + kind }, data)); };
${pageScriptCall(config, "send")}`,
    });
    await page.goto(origin + "/");
    const report = async (kind: string, timeout: number) => {
      const handle = await page.waitForFunction(
        (wanted) =>
          (window as unknown as { benchReports: { kind: string }[] }).benchReports.find(
            (r) => r.kind === wanted,
          ),
        kind,
        { timeout, polling: 100 },
      );
      return (await handle.jsonValue()) as Record<string, unknown>;
    };
    const ready = await report("bench-ready", 60000);
    await page.waitForTimeout(IDLE_MS);
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("button", { name: "Browse Files" }).click();
    await (await chooser).setFiles(file);
    const shown = await report("bench-suggestions", 180000);
    const journey: Journey = { openMs: Number(shown.openMs), ready, shown };
    if (config.burn) {
      const download = config.save ? page.waitForEvent("download", { timeout: 600000 }) : null;
      const burned = await report("bench-burned", 600000);
      journey.burnMs = Number(burned.burnMs);
      journey.burnAttribution = burned.attribution;
      if (download) {
        const path = join(work, "chromium-burned.pdf");
        await (await download).saveAs(path);
        journey.output = sha256(path);
      }
    }
    return journey;
  } finally {
    await context.close();
  }
}

function buildEverything() {
  const run = (command: string, args: string[]) =>
    execFileSync(command, args, { cwd: root, stdio: ["ignore", "ignore", "inherit"] });
  run("npm", ["run", "--silent", "build"]);
  run("cmake", ["-S", "native", "-B", nativeBuild, "-DCMAKE_BUILD_TYPE=Release"]);
  run("cmake", ["--build", nativeBuild, "-j8", "--target", "velmora-studio-probed"]);
}

async function main() {
  if (ranUnderOwnDisplay()) return;
  process.chdir(root);
  if (!process.env.BENCH_NO_BUILD) buildEverything();
  const requested = process.argv.slice(2);
  const cases = requested.length ? requested : ["manual", "200", "1", "burn", "engines"];
  const work = mkdtempSync(join(tmpdir(), "velmora-bench-desktop-"));
  const server = await servePage({ kind: "dist" });
  const browser = await launchBrowser();
  const figures: Record<string, unknown> = {
    cores: execFileSync("nproc", { encoding: "utf8" }).trim(),
    load: readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" "),
  };
  try {
    for (const name of cases) {
      if (name === "engines") {
        figures.engines = await engineFigures(browser, server.origin, probed);
        console.log("engines:", JSON.stringify(figures.engines, null, 1));
        continue;
      }
      const burn = ["burn", "line", "shows"].includes(name);
      const file =
        name === "manual"
          ? pdftexManual(work, 200)
          : name === "line"
            ? longLinePdf(work, 20)
            : name === "shows"
              ? textShowsPdf(work, 1_000_000)
              : await benchPdf(browser, work, name === "burn" ? 20 : Number(name));
      const config: PageConfig = {
        ...(burn ? { burn: true, reviewMs: REVIEW_MS, save: true } : { resources: true }),
        attribute: !!process.env.BENCH_ATTRIBUTE,
      };
      const window: Journey[] = [];
      const chromium: Journey[] = [];
      const tools: number[] = [];
      const loadBefore = loadNow();
      const lostBefore = lostPicks;
      for (let run = 0; run < RUNS; run++) {
        tools.push(
          burn ? toolsBurnMs(file, work) : timedTool("pdftotext", [file, join(work, "out.txt")]),
        );
        chromium.push(await throughChromium(browser, server.origin, file, config, work));
        window.push(await throughWindow(file, config));
      }
      const of = (list: Journey[], key: "openMs" | "burnMs" | "returnToShownMs") =>
        round(median(list.map((j) => j[key]!)));
      const tool = round(median(tools));
      const key = burn ? "burnMs" : "openMs";
      const load = { before: loadBefore, after: loadNow() };
      const quiet = Math.max(load.before, load.after) <= QUIET_LOAD || !!process.env.BENCH_ANY_LOAD;
      // A ratio taken on a busy machine is left out unless asked for; the times stay.
      const ratioOf = (a: number, b: number) =>
        quiet ? ratio(a, b) : `not reported: load over ${QUIET_LOAD} (BENCH_ANY_LOAD=1 reports it)`;
      figures[name] = {
        load,
        ...(lostPicks > lostBefore && { picksLostAndRetried: lostPicks - lostBefore }),
        windowMs: of(window, key),
        chromiumMs: of(chromium, key),
        [burn ? "pdftoppmImg2pdfMs" : "pdftotextMs"]: tool,
        windowToChromium: ratioOf(of(window, key), of(chromium, key)),
        windowToTools: ratioOf(of(window, key), tool),
        chromiumToTools: ratioOf(of(chromium, key), tool),
        ...(burn
          ? {
              windowOpenMs: of(window, "openMs"),
              chromiumOpenMs: of(chromium, "openMs"),
              windowOutputs: [...new Set(window.map((j) => j.output))],
              chromiumOutputs: [...new Set(chromium.map((j) => j.output))],
            }
          : { windowReturnToShownMs: of(window, "returnToShownMs") }),
        everyWindowMs: window.map((j) => round(j[key]!)),
        everyChromiumMs: chromium.map((j) => round(j[key]!)),
        everyToolMs: tools.map(round),
        windowProgress: window[0].shown.progress,
        chromiumProgress: chromium[0].shown.progress,
        windowResources: window[0].shown.resources,
        chromiumResources: chromium[0].shown.resources,
        windowPage: { ...window[0].ready, startResources: undefined },
        ...(config.attribute
          ? {
              windowAttribution: burn ? window[0].burnAttribution : window[0].shown.attribution,
              chromiumAttribution: burn
                ? chromium[0].burnAttribution
                : chromium[0].shown.attribution,
            }
          : {}),
      };
      const brief = Object.fromEntries(
        Object.entries(figures[name] as Record<string, unknown>).filter(
          ([key]) => !/Progress$|Resources$|Attribution$/.test(key),
        ),
      );
      console.log(`${name}:`, JSON.stringify(brief));
    }
    mkdirSync("bench/out", { recursive: true });
    const out = `bench/out/desktop-${figures.cores}cores.json`;
    writeFileSync(out, JSON.stringify(figures, null, 2) + "\n");
    console.log(`figures in ${out}`);
  } finally {
    await browser.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
