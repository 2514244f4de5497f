// The hot paths (bench/desktop/hotPaths.js) timed in the window's page and in Chromium's, on the
// start screen of the same production build, once it has sat idle for a while.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser } from "playwright-core";
import { DesktopWindow } from "./window";

const HOT_PATHS = readFileSync(join(import.meta.dirname, "hotPaths.js"), "utf8")
  .trim()
  .replace(/;$/, "");
const SETTLE_MS = 3000;

function hotPathsCall(send: string): string {
  // Started once the start screen is there and its warm-up has had time to finish.
  return `(function () { var start = function () { if (!document.querySelector("button")) return setTimeout(start, 100);
    setTimeout(function () { (${HOT_PATHS}\n)({ rounds: 5 }, ${send}); }, ${SETTLE_MS}); }; start(); })();`;
}

export async function engineFigures(browser: Browser, origin: string, probed: string) {
  const inWindow = await runInWindow(probed);
  const context = await browser.newContext({ viewport: { width: 1280, height: 850 } });
  try {
    const page = await context.newPage();
    await page.addInitScript({
      content: `var send = function (kind, data) { window.benchEngines = data; };\n${hotPathsCall("send")}`,
    });
    await page.goto(origin + "/");
    const handle = await page.waitForFunction(
      () => (window as unknown as { benchEngines?: unknown }).benchEngines,
      null,
      { timeout: 180000, polling: 200 },
    );
    const inChromium = (await handle.jsonValue()) as Record<string, unknown>;
    const table: Record<string, unknown> = {};
    for (const key of Object.keys({ ...inWindow, ...inChromium })) {
      if (key === "kind" || key === "at" || key === "receivedAt" || key === "sink") continue;
      const [w, c] = [inWindow[key], inChromium[key]];
      table[key] =
        typeof w === "number" && typeof c === "number" && c > 0
          ? { window: w, chromium: c, ratio: Math.round((w / c) * 100) / 100 }
          : { window: w, chromium: c };
    }
    return table;
  } finally {
    await context.close();
  }
}

async function runInWindow(probed: string): Promise<Record<string, unknown>> {
  const window = new DesktopWindow(probed, {}, {}, hotPathsCall("send"));
  try {
    return await window.waitFor("bench-engines", 180000);
  } finally {
    await window.close();
  }
}
