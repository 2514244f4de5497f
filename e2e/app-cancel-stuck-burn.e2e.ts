import type { Page, Worker } from "playwright-core";
import { PDFDocument, PDFName, StandardFonts } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import {
  burnStripGone,
  dropFile,
  finish,
  isPdfEngineWorker,
  openApp,
  timeCancel,
  waitForStudio,
} from "./appSession";
import { textPdf } from "./pdfFixtures";

// Cancel on a burn whose page keeps the PDF engine busy: the work behind it ends with it, so
// the next file opens and burns as fast as on a fresh start, not after the stuck page.

const browser = browserForTests();

const LETTER: [number, number] = [612, 792];

/**
 * A letter page with a value on it, then a page whose only content is a square note whose
 * appearance nests `depth` save-state operators: its text and annotations read at once, but
 * drawing it costs the engine's worker time that grows with the square of the depth (about
 * 3 s for 20,000 in Node, so many minutes for the depth used here).
 */
async function stuckSecondPagePdf(depth: number): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  pdf.addPage(LETTER).drawText("Contact: anna@example.com", { x: 50, y: 720, size: 11, font });
  const page = pdf.addPage(LETTER);
  const content = "q\n".repeat(depth) + "0 0 1 1 re f\n" + "Q\n".repeat(depth);
  const appearance = pdf.context.register(
    pdf.context.flateStream(content, { Type: "XObject", Subtype: "Form", BBox: [0, 0, 100, 100] }),
  );
  const note = pdf.context.register(
    pdf.context.obj({
      Type: "Annot",
      Subtype: "Square",
      Rect: [100, 100, 200, 200],
      F: 4,
      AP: { N: appearance },
    }),
  );
  page.node.set(PDFName.of("Annots"), pdf.context.obj([note]));
  return pdf.save();
}

const burnButton = (page: Page) => page.getByRole("button", { name: /^Burn \(|^Burned/ }).first();

/** Drops the file, waits for the studio, burns it and waits for the burned mark: in ms. */
async function openAndBurn(page: Page, name: string, bytes: Uint8Array): Promise<number> {
  const started = Date.now();
  await dropFile(page, name, "application/pdf", bytes);
  await waitForStudio(page);
  await burnButton(page).click();
  await page
    .getByRole("button", { name: /^Burned/ })
    .first()
    .waitFor({ timeout: 0 });
  return Date.now() - started;
}

/** "free" from a worker that answers within `ms`; one that does not is busy inside one task. */
const freeWithin = (worker: Worker, ms: number) =>
  Promise.race([
    // One that ends while it is asked answers nothing either, and is not busy.
    worker.evaluate(() => "free").catch(() => "free"),
    new Promise((resolve) => setTimeout(() => resolve("busy"), ms)),
  ]);

/** Resolves once one of the page's pdf.js workers stays busy: drawing the stuck page. */
async function untilAnEngineWorkerIsStuck(page: Page) {
  for (;;) {
    const engines = page.workers().filter(isPdfEngineWorker);
    const answers = await Promise.all(engines.map((worker) => freeWithin(worker, 1000)));
    if (answers.includes("busy")) return;
    await page.waitForTimeout(50);
  }
}

async function openAnother(page: Page) {
  await page.getByTitle("Open another file").click();
  await page.getByRole("button", { name: "Browse Files" }).waitFor();
}

describe("cancelling a burn stuck on a page", () => {
  it("ends the work behind it: a letter then opens and burns in its usual time", async () => {
    const session = await openApp(browser);
    const { page } = session;
    const letter = await textPdf([{ size: LETTER, lines: ["Contact: anna@example.com"] }]);
    // The usual time, measured here on this machine: the second of two runs, past the start-up.
    await openAndBurn(page, "first.pdf", letter);
    await openAnother(page);
    const usual = await openAndBurn(page, "usual.pdf", letter);
    await openAnother(page);

    const stuck = await stuckSecondPagePdf(200_000);
    expect(stuck.length).toBeLessThan(16_000);
    await dropFile(page, "stuck.pdf", "application/pdf", stuck);
    await waitForStudio(page);
    await burnButton(page).click();
    await page.getByTestId("burn-progress").getByText("page 2 of 2").first().waitFor();
    // Cancel only once the engine is inside the page.
    await untilAnEngineWorkerIsStuck(page);
    await timeCancel(page, "[data-testid=burn-progress]", burnStripGone);
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(await burnButton(page).innerText()).toContain("Burn (1)");
    // Every worker the page still has is free: the one stuck in the page ended with the Cancel,
    // and the document in the studio was never behind it. A busy worker answers nothing.
    const answers = await Promise.all(page.workers().map((worker) => freeWithin(worker, 10_000)));
    expect(answers.length).toBeGreaterThan(0);
    expect(answers.filter((answer) => answer !== "free")).toEqual([]);

    await openAnother(page);
    const next = await openAndBurn(page, "letter.pdf", letter);
    console.log(`letter: usual ${usual} ms, after the stuck burn's Cancel ${next} ms`);
    expect(next).toBeLessThan(5 * Math.max(usual, 1000));
    await finish(session);
  });
});
