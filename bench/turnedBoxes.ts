// Turned mosaic and blur boxes and the photo display, in headless Chromium: what painting a
// face-sized box costs turned (mixed into the raster pixel by pixel along its edge) beside the
// same box unturned, and what redrawing the on-screen photo costs when the zoom changes.
// Run with `npm run bench:turned`.
import { launchBrowser } from "../e2e/browser";
import { callInPage, servePage } from "../e2e/support/pageServer";

const HARNESS = "/bench/turnedBoxesHarness.ts";

async function main() {
  const dev = await servePage({ kind: "source" });
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(dev.url);
    console.log("face box (25 % × 33 %) on a 4032 × 3024 photo, median of 7, ms:");
    for (const style of ["mosaic", "blur"] as const) {
      const flat = await callInPage<number>(page, HARNESS, "paintBox", style, 0, 4032, 3024);
      const turned = await callInPage<number>(page, HARNESS, "paintBox", style, 30, 4032, 3024);
      console.log(
        `  ${style.padEnd(6)} unturned ${flat.toFixed(1)}  turned 30° ${turned.toFixed(1)}  ` +
          `ratio ${(turned / flat).toFixed(2)}`,
      );
    }
    console.log("photo display, median of 7, ms:");
    for (const [what, W, H, w, h] of [
      ["camera photo to its page size, once per photo", 4032, 3024, 1400, 1050],
      ["page size to the screen, each zoom step", 1400, 1050, 620, 465],
      ["the sample photo at 69 %, each zoom step", 960, 720, 662, 497],
    ] as const) {
      const ms = await callInPage<number>(page, HARNESS, "drawPhoto", W, H, w, h);
      console.log(`  ${what} (${W} × ${H} into ${w} × ${h}): ${ms.toFixed(1)}`);
    }
  } finally {
    await browser.close();
    await dev.close();
  }
}

await main();
