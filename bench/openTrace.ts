// Where the time of one open goes through the window: the production build (run `npm run build`
// first) in headless Chromium under the browser's own tracing, a file chosen after the start
// screen was idle 1.5 s, from the input's change event to "N of N suggestions active". Prints the
// script thread's busy and idle time in that stretch, its time by kind of work (script by the
// asset it runs in, style and layout, paint, garbage collection), each worker thread's busy
// time, and the script thread's tasks over 50 ms from the studio showing until 5 s later.
// Run with `npm run bench:trace [-- 1|200|5000]` (default 200).
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser } from "../e2e/browser";
import { servePage } from "../e2e/support/pageServer";
import { benchPdf, chooseAndWaitForSuggestions, openStartScreen } from "./appPdfFiles";

const IDLE_MS = 1500;
const AFTER_MS = 5000;

interface TraceEvent {
  name: string;
  cat: string;
  ph: string;
  ts: number;
  dur?: number;
  pid: number;
  tid: number;
  args?: { name?: string; data?: { url?: string; functionName?: string } };
}

// Few categories: the wider ones (v8, blink) slow the page down many times over.
const CATEGORIES = ["toplevel", "devtools.timeline", "blink.user_timing"];

/** The kind of work an event is, for the breakdown; null for events that only contain others. */
function kindOf(event: TraceEvent): string | null {
  const { name } = event;
  if (name === "FunctionCall" || name === "EvaluateScript" || name === "v8.callFunction") {
    const url = event.args?.data?.url ?? "";
    const asset =
      url
        .split("/")
        .pop()
        ?.replace(/-[\w-]{8}\.m?js$/, "") || "(other)";
    return `script ${asset}`;
  }
  if (name === "RunMicrotasks") return "script (microtasks)";
  if (/GC|gc/.test(name)) return "garbage collection";
  if (name === "UpdateLayoutTree" || name === "Layout" || name === "RecalculateStyles") {
    return "style & layout";
  }
  if (/Paint|Composite|Commit|Layerize|PrePaint/.test(name)) return "paint & composite";
  if (name === "ParseHTML" || name === "ParseAuthorStyleSheet") return "parse";
  return null;
}

/**
 * Self time of each kind on one thread between `from` and `to`: an event's time less that of
 * the kinded events inside it, so nested script calls are not counted twice.
 */
function breakdown(events: TraceEvent[], from: number, to: number): Map<string, number> {
  const kinded = events
    .filter((e) => e.ph === "X" && e.dur !== undefined && kindOf(e) !== null)
    .filter((e) => e.ts < to && e.ts + e.dur! > from)
    .sort((a, b) => a.ts - b.ts || b.dur! - a.dur!);
  const totals = new Map<string, number>();
  const stack: { end: number; kind: string }[] = [];
  const add = (kind: string, us: number) => totals.set(kind, (totals.get(kind) ?? 0) + us);
  for (const event of kinded) {
    const start = Math.max(event.ts, from);
    const end = Math.min(event.ts + event.dur!, to);
    while (stack.length && stack[stack.length - 1].end <= start) stack.pop();
    const parent = stack[stack.length - 1];
    if (parent) add(parent.kind, -(end - start));
    add(kindOf(event)!, end - start);
    stack.push({ end, kind: kindOf(event)! });
  }
  return totals;
}

function busy(tasks: TraceEvent[], from: number, to: number): number {
  let total = 0;
  for (const task of tasks) {
    total += Math.max(0, Math.min(task.ts + task.dur!, to) - Math.max(task.ts, from));
  }
  return total;
}

const ms = (us: number) => Math.round(us / 100) / 10;

async function main() {
  const pages = Number(process.argv[2] ?? 200);
  const work = mkdtempSync(join(tmpdir(), "velmora-trace-"));
  const server = await servePage({ kind: "dist" });
  const browser = await launchBrowser();
  try {
    const file = await benchPdf(browser, work, pages);
    const { context, page } = await openStartScreen(browser, server.origin, IDLE_MS);

    const cdp = await browser.newBrowserCDPSession();
    const events: TraceEvent[] = [];
    cdp.on("Tracing.dataCollected", ({ value }) =>
      events.push(...(value as unknown as TraceEvent[])),
    );
    const complete = new Promise<void>((resolve) =>
      cdp.once("Tracing.tracingComplete", () => resolve()),
    );
    await cdp.send("Tracing.start", {
      traceConfig: { includedCategories: CATEGORIES, recordMode: "recordContinuously" },
      transferMode: "ReportEvents",
    });
    const marks = await chooseAndWaitForSuggestions(page, file);
    await page.waitForTimeout(AFTER_MS);
    await cdp.send("Tracing.end");
    await complete;
    await context.close();

    const names = new Map<string, string>();
    for (const e of events) {
      if (e.ph === "M" && e.name === "thread_name") names.set(`${e.pid}:${e.tid}`, e.args!.name!);
    }
    const markTs = (name: string) => events.find((e) => e.name === name)?.ts;
    const from = markTs("bench-chosen");
    const shown = markTs("bench-suggestions");
    if (from === undefined || shown === undefined)
      throw new Error("the marks are not in the trace");
    const mainKey = `${events.find((e) => e.name === "bench-chosen")!.pid}`;
    const byThread = new Map<string, TraceEvent[]>();
    for (const e of events) {
      if (`${e.pid}` !== mainKey) continue;
      const key = `${e.pid}:${e.tid}`;
      if (!byThread.has(key)) byThread.set(key, []);
      byThread.get(key)!.push(e);
    }
    const report: Record<string, unknown> = {
      pages,
      chosenToSuggestionsMs: Math.round((marks.suggestions - marks.chosen) * 10) / 10,
    };
    for (const [key, threadEvents] of byThread) {
      const name = names.get(key) ?? key;
      const tasks = threadEvents.filter(
        (e) => (e.name === "RunTask" || e.name === "ThreadControllerImpl::RunTask") && e.ph === "X",
      );
      const busyUs = busy(tasks, from, shown);
      if (name === "CrRendererMain") {
        report.scriptThreadBusyMs = ms(busyUs);
        report.scriptThreadIdleMs = ms(shown - from - busyUs);
        report.scriptThreadTasks = tasks.filter((t) => t.ts < shown && t.ts + t.dur! > from).length;
        report.scriptThreadByKind = Object.fromEntries(
          [...breakdown(threadEvents, from, shown)]
            .sort((a, b) => b[1] - a[1])
            .filter(([, us]) => us > 500)
            .map(([kind, us]) => [kind, ms(us)]),
        );
        report.longTasksAfterShownMs = tasks
          .filter((t) => t.ts >= shown && t.dur! > 50_000)
          .map((t) => ms(t.dur!));
      } else if (/Worker/.test(name) && busyUs > 1000) {
        const workers = (report.workerBusyMs ??= []) as number[];
        workers.push(ms(busyUs));
      }
    }
    console.log(JSON.stringify(report, null, 2));
    writeFileSync(`bench/out/trace-${pages}.json`, JSON.stringify(report, null, 2) + "\n");
  } finally {
    await browser.close();
    await server.close();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
