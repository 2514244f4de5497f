// Responsiveness of the studio views on a 200-page document with 2,000 boxes: a scripted
// 60-step drag of one box (work per step, frame intervals, long tasks, overlays touched),
// a page switch, and a Find & Redact search over every page.
//
// The views harness is built in production mode (React without its development checks) into
// bench/out/ and served on 127.0.0.1; Debian's Chromium drives it headless.
import { chromium } from "playwright-core";
import { build, preview } from "vite";

const outDir = "bench/out/views-harness";

await build({
  configFile: "vite.config.ts",
  logLevel: "error",
  mode: "production",
  build: {
    outDir,
    emptyOutDir: true,
    rollupOptions: { input: "e2e/views-harness/index.html" },
  },
});
const server = await preview({
  configFile: "vite.config.ts",
  logLevel: "error",
  build: { outDir },
  preview: { host: "127.0.0.1", port: 0, strictPort: false },
});
const address = server.httpServer.address();
if (!address || typeof address === "string") throw new Error("no port");
const url = `http://127.0.0.1:${address.port}/e2e/views-harness/index.html`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run"],
});

try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 850 } });
  // tsx keeps function names with a helper that the page does not have.
  await page.addInitScript("window.__name = (fn) => fn");
  await page.goto(url);
  await page.waitForFunction(() => !!window.studioViews);
  await page.evaluate(() => window.studioViews.load("large"));
  await page.waitForSelector('[data-box-id="b-1-0"]');
  await page.waitForTimeout(500);

  const figures = await page.evaluate(async () => {
    const longTasks: number[] = [];
    const observer = new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) longTasks.push(entry.duration);
    });
    observer.observe({ type: "longtask", buffered: false });

    const nextFrame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));
    const channel = new MessageChannel();
    const afterScheduledWork = () =>
      new Promise<void>((resolve) => {
        channel.port2.onmessage = () => resolve();
        channel.port1.postMessage(null);
      });

    const box = document.querySelector<HTMLElement>('[data-box-id="b-1-0"]')!;
    const touched = new Set<string>();
    const mutations = new MutationObserver((records) => {
      for (const record of records) {
        const id = (record.target as HTMLElement)
          .closest?.("[data-box-id]")
          ?.getAttribute("data-box-id");
        if (id) touched.add(id);
      }
    });
    mutations.observe(document.querySelector("[data-testid=page]")!, {
      attributes: true,
      subtree: true,
      childList: true,
    });

    const start = box.getBoundingClientRect();
    const x0 = start.left + start.width / 2;
    const y0 = start.top + start.height / 2;
    const fire = (type: string, x: number, y: number, target: EventTarget) => {
      const init = { clientX: x, clientY: y, bubbles: true, pointerId: 1, pointerType: "mouse" };
      target.dispatchEvent(
        type.startsWith("pointer") ? new PointerEvent(type, init) : new MouseEvent(type, init),
      );
    };

    fire("pointerdown", x0, y0, box);
    await nextFrame();
    const work: number[] = [];
    const frames: number[] = [];
    let last = await nextFrame();
    for (let step = 1; step <= 60; step++) {
      const x = x0 + step * 4;
      const y = y0 + step * 2;
      const t0 = performance.now();
      fire("pointermove", x, y, window);
      fire("mousemove", x, y, window);
      await afterScheduledWork();
      box.getBoundingClientRect(); // style and layout of the step
      work.push(performance.now() - t0);
      const now = await nextFrame();
      frames.push(now - last);
      last = now;
    }
    fire("pointerup", x0 + 240, y0 + 120, window);
    await nextFrame();
    mutations.disconnect();

    const switchStart = performance.now();
    window.studioViews.ops.setCurrentPage(2);
    await afterScheduledWork();
    document.querySelector('[data-box-id="b-2-0"]')!.getBoundingClientRect();
    const pageSwitch = performance.now() - switchStart;

    const searchStart = performance.now();
    const hits = window.studioViews.ops.searchText("acme ltd");
    const search = performance.now() - searchStart;

    await nextFrame();
    observer.disconnect();
    const median = (values: number[]) => {
      const sorted = [...values].sort((a, b) => a - b);
      return sorted[Math.floor(sorted.length / 2)];
    };
    return {
      boxes: window.studioViews.state().boxes.length,
      medianStepWorkMs: median(work),
      maxStepWorkMs: Math.max(...work),
      medianFrameMs: median(frames),
      maxFrameMs: Math.max(...frames),
      longTasksOver50Ms: longTasks.filter((duration) => duration > 50).length,
      longestTaskMs: longTasks.length ? Math.max(...longTasks) : 0,
      overlaysTouchedByDrag: [...touched],
      pageSwitchMs: pageSwitch,
      searchAllPagesMs: search,
      searchHits: hits.length,
    };
  });

  const round = (value: unknown) =>
    typeof value === "number" ? Math.round(value * 100) / 100 : value;
  console.log("Studio views, 200 pages, 2,000 boxes, 60-step drag of one box (headless Chromium):");
  for (const [name, value] of Object.entries(figures)) {
    console.log(`  ${name.padEnd(24)} ${JSON.stringify(round(value))}`);
  }
} finally {
  await browser.close();
  await server.close();
}
