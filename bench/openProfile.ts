// Where the script thread's time goes during one open through the window: the production build
// (run `npm run build` first) under the browser's sampling profiler, a file chosen after the start
// screen was idle 1.5 s, until "N of N suggestions active". Prints when each progress text first
// showed, then self time by asset and by function over the middle of the scan (WINDOW=end: from
// the last progress text to the suggestions). SLOW_POSTS=1 runs no profiler and reports the time
// the script thread spends in postMessage instead. Run with `npm run bench:profile [-- pages]`
// (default 200; pages as for bench:app-pdf).
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser } from "../e2e/browser";
import { servePage } from "../e2e/support/pageServer";
import {
  benchPdf,
  chooseAndWaitForSuggestions,
  openStartScreen,
  type BenchMarks,
} from "./appPdfFiles";

interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number; columnNumber: number };
}
interface Profile {
  nodes: ProfileNode[];
  samples: number[];
  timeDeltas: number[];
}

async function main() {
  const pages = Number(process.argv[2] ?? 200);
  const work = mkdtempSync(join(tmpdir(), "velmora-profile-"));
  const server = await servePage({ kind: "dist" });
  const browser = await launchBrowser();
  try {
    const file = await benchPdf(browser, work, pages);
    const { context, page } = await openStartScreen(browser, server.origin, 1500, async (page) => {
      if (process.env.SLOW_POSTS) {
        await page.addInitScript(() => {
          const slow: string[] = [];
          (window as unknown as { slowPosts: string[] }).slowPosts = slow;
          for (const proto of [Worker.prototype, MessagePort.prototype]) {
            const original = proto.postMessage;
            proto.postMessage = function (this: Worker, ...args: unknown[]) {
              const t = performance.now();
              const result = (original as (...a: unknown[]) => void).apply(this, args);
              const took = performance.now() - t;
              (window as unknown as { postMs: number }).postMs =
                ((window as unknown as { postMs?: number }).postMs ?? 0) + took;
              if (took > 1)
                slow.push(
                  `${took.toFixed(1)} ms ${JSON.stringify(args[0])?.slice(0, 200)} ${new Error().stack?.split("\n").slice(2, 7).join(" | ")}`,
                );
              return result;
            } as typeof proto.postMessage;
          }
        });
      }
      await page.addInitScript(() => {
        const seen: Record<string, number> = {};
        (window as unknown as { progressMarks: Record<string, number> }).progressMarks = seen;
        new MutationObserver((records) => {
          for (const record of records) {
            const nodes =
              record.type === "characterData" ? [record.target] : [...record.addedNodes];
            for (const node of nodes) {
              const m = /Scanning page (\d+) of (\d+)|Computing cryptographic/.exec(
                node.textContent ?? "",
              );
              if (m && seen[m[0]] === undefined) seen[m[0]] = performance.now();
            }
          }
        }).observe(document, { childList: true, subtree: true, characterData: true });
      });
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    if (!process.env.SLOW_POSTS) await cdp.send("Profiler.start");
    const profiledFrom = await page.evaluate(() => performance.now());
    await chooseAndWaitForSuggestions(page, file);
    const progress = await page.evaluate(() => ({
      marks: (window as unknown as { benchMarks: BenchMarks }).benchMarks,
      seen: (window as unknown as { progressMarks: Record<string, number> }).progressMarks,
    }));
    const t0 = progress.marks.chosen;
    const shown = Object.entries(progress.seen).map(([k, t]) => `${(t - t0).toFixed(0)} ${k}`);
    console.log(shown.filter((_, i, a) => i < 4 || i > a.length - 4).join("\n"));
    console.log(`${(progress.marks.suggestions - t0).toFixed(0)} suggestions`);
    if (process.env.SLOW_POSTS) {
      console.log(
        await page.evaluate(() => {
          const w = window as unknown as { slowPosts: string[]; postMs: number };
          return `posts: ${w.postMs.toFixed(1)} ms in all, ${w.slowPosts.length} over 1 ms`;
        }),
      );
    }
    if (process.env.SLOW_POSTS) return;
    const { profile } = (await cdp.send("Profiler.stop")) as unknown as { profile: Profile };
    writeFileSync(`bench/out/profile-${pages}.cpuprofile`, JSON.stringify(profile));
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    // The scan's middle: from the progress line's second reading to its second last.
    const times = Object.values(progress.seen).sort((a, b) => a - b);
    let [from, to] = [times[2] ?? 0, times[times.length - 2] ?? Infinity];
    if (process.env.WINDOW === "end")
      [from, to] = [times[times.length - 1], progress.marks.suggestions];
    let at = profiledFrom;
    const inWindow = profile.timeDeltas.map((us) => {
      at += us / 1000;
      return at >= from && at <= to;
    });
    console.log(`window ${(from - t0).toFixed(0)}..${(to - t0).toFixed(0)} ms`);
    const byFunction = new Map<string, number>();
    const byAsset = new Map<string, number>();
    profile.samples.forEach((id, i) => {
      if (!inWindow[i]) return;
      const { functionName, url, lineNumber, columnNumber } = byId.get(id)!.callFrame;
      const asset = url.split("/").pop() || "(native)";
      const key = `${functionName || "(anonymous)"} ${asset}:${lineNumber}:${columnNumber}`;
      const us = profile.timeDeltas[i];
      byFunction.set(key, (byFunction.get(key) ?? 0) + us);
      byAsset.set(asset, (byAsset.get(asset) ?? 0) + us);
    });
    const top = (m: Map<string, number>, n: number) =>
      [...m]
        .sort((a, b) => b[1] - a[1])
        .slice(0, n)
        .map(([k, us]) => `${(us / 1000).toFixed(1).padStart(8)} ms  ${k}`);
    console.log("by asset:\n" + top(byAsset, 12).join("\n"));
    console.log("by function:\n" + top(byFunction, 40).join("\n"));
    await context.close();
  } finally {
    await browser.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
