// Responsiveness of the studio views on a 200-page document with 2,000 boxes: a scripted
// 60-step drag of one box (work per step, frame intervals, long tasks, overlays touched),
// a page switch, and a Find & Redact search over every page.
//
// The views harness is built in production mode (React without its development checks) into
// bench/out/ and served on 127.0.0.1; Debian's Chromium drives it headless.
import { PDFDocument, StandardFonts } from "pdf-lib";
import { servePage } from "../e2e/support/pageServer";
import { launchBrowser } from "../e2e/browser";
import { median } from "./stats";

const server = await servePage({
  kind: "built",
  page: "e2e/views-harness/index.html",
  outDir: "bench/out/views-harness",
});
const { url } = server;

const browser = await launchBrowser();

/** A 200-page text PDF with ten e-mail lines a page, which the load turns into 2,000 boxes. */
async function ledgerPdf(): Promise<string> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (let n = 1; n <= 200; n++) {
    const page = pdf.addPage([612, 792]);
    page.drawText(`Ledger page ${n} Acme Ltd`, { x: 50, y: 740, size: 11, font });
    for (let i = 0; i < 10; i++) {
      page.drawText(`Contact: holder${n}x${i}@example.com`, {
        x: 50,
        y: 700 - i * 40,
        size: 11,
        font,
      });
    }
  }
  return Buffer.from(await pdf.save()).toString("base64");
}

async function measure(mode: "drawn" | "store") {
  const page = await browser.newPage({ viewport: { width: 1280, height: 850 } });
  // tsx keeps function names with a helper that the page does not have.
  await page.addInitScript("window.__name = (fn) => fn");
  if (mode === "drawn") {
    await page.goto(url);
    await page.waitForFunction(() => !!window.studioViews);
    await page.evaluate(() => window.studioViews.load("large"));
  } else {
    await page.goto(url);
    await page.waitForFunction(() => !!window.studioViews);
    const base64 = await ledgerPdf();
    await page.evaluate(
      (data) => window.studioViews.loadFile(data, "ledger.pdf", "application/pdf"),
      base64,
    );
  }
  await page.waitForSelector("[data-box-id]");
  await page.waitForTimeout(500);

  const measured = await page.evaluate(async (mode) => {
    const api = mode === "store" ? window.studioViews.store()! : window.studioViews.ops;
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

    const box = document.querySelector<HTMLElement>("[data-box-id]")!;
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
    api.setCurrentPage(2);
    await afterScheduledWork();
    document.querySelector("[data-box-id]")!.getBoundingClientRect();
    const pageSwitch = performance.now() - switchStart;

    const searchStart = performance.now();
    const hits = api.searchText("acme ltd");
    const search = performance.now() - searchStart;

    await nextFrame();
    observer.disconnect();
    return {
      boxes: document.querySelectorAll("[data-box-row]").length,
      work,
      frames,
      longTasksOver50Ms: longTasks.filter((duration) => duration > 50).length,
      longestTaskMs: longTasks.length ? Math.max(...longTasks) : 0,
      overlaysTouchedByDrag: [...touched],
      pageSwitchMs: pageSwitch,
      searchAllPagesMs: search,
      searchHits: hits.length,
    };
  }, mode);
  const { boxes, work, frames, ...rest } = measured;
  const figures = {
    boxes,
    medianStepWorkMs: median(work),
    maxStepWorkMs: Math.max(...work),
    medianFrameMs: median(frames),
    maxFrameMs: Math.max(...frames),
    ...rest,
  };

  const round = (value: unknown) =>
    typeof value === "number" ? Math.round(value * 100) / 100 : value;
  console.log(
    mode === "drawn"
      ? "Views over the studio store, 200 drawn pages opened through the load, 2,000 boxes:"
      : "Views over the studio store, a 200-page PDF opened through the load, 2,000 detected boxes:",
  );
  for (const [name, value] of Object.entries(figures)) {
    console.log(`  ${name.padEnd(24)} ${JSON.stringify(round(value))}`);
  }
  await page.close();
}

try {
  console.log("60-step drag of one box in headless Chromium, production build.");
  await measure("drawn");
  await measure("store");
} finally {
  await browser.close();
  await server.close();
}
