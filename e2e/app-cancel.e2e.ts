import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import {
  burnEncoders,
  burnStripGone,
  dropFile,
  finish,
  openApp,
  startScreenReady,
  timeCancel,
  waitForStudio,
} from "./appSession";
import { nestedSaveStatePdf, textPdf } from "./pdfFixtures";

// Long and hostile work as a user meets it: Cancel on a load and on a burn, the burn's progress
// in the studio, and no failure notice for work that was only called off.

const browser = browserForTests();

const LETTER: [number, number] = [612, 792];

/** Pages that each carry one e-mail address, so each page gets a detected box. */
const pagesWithContacts = (count: number) =>
  textPdf(
    Array.from({ length: count }, (_, i) => ({
      size: LETTER,
      lines: [`Statement page ${i + 1}`, `Contact: holder${i + 1}@example.com`],
    })),
  );

const burnButton = (page: Page) => page.getByRole("button", { name: /^Burn \(|^Burned/ }).first();
const progressStrip = (page: Page) => page.getByTestId("burn-progress").first();

/** The page number the burn's progress line shows, or 0 while it shows none. */
const burnPage = (page: Page) =>
  page.evaluate(() => {
    const text = document.querySelector("[data-testid=burn-progress]")?.textContent ?? "";
    return Number(/page (\d+) of/.exec(text)?.[1] ?? 0);
  });

async function openPdf(page: Page, name: string, bytes: Uint8Array) {
  await dropFile(page, name, "application/pdf", bytes);
  await waitForStudio(page);
}

describe("cancelling a load", () => {
  it("a file that keeps the PDF engine busy: hint, Cancel well before the open would end, then a good PDF opens", async () => {
    const hostile = await nestedSaveStatePdf(200_000);
    expect(hostile.length).toBeLessThan(16_000);
    const session = await openApp(browser);
    const { page } = session;
    const dropped = Date.now();
    await dropFile(page, "nested.pdf", "application/pdf", hostile);
    const cancel = page.getByRole("button", { name: "Cancel" });
    await cancel.waitFor();
    await page.getByText("Still working on this file.", { exact: false }).waitFor({
      timeout: 60_000,
    });

    // The open has run for seconds by now and is far from done; a Cancel that waited for it, or
    // for the engine to give up, would take at least as long again.
    const openSoFar = Date.now() - dropped;
    const cancelled = await timeCancel(page, "[data-testid=drop-zone]", startScreenReady);
    expect(cancelled).toBeLessThan(openSoFar / 4);
    expect(await page.getByRole("alert").count()).toBe(0);

    const good = await textPdf([{ size: LETTER, lines: ["Contact: anna@example.com"] }]);
    await openPdf(page, "letter.pdf", good);
    expect(await burnButton(page).innerText()).toContain("Burn (1)");
    await finish(session);
  });
});

describe("a running burn", () => {
  it("shows its page in the studio as it goes, and ends burned", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await openPdf(page, "fifty.pdf", await pagesWithContacts(50));
    await burnButton(page).click();
    const seen = new Set<string>();
    await progressStrip(page).waitFor();
    while (await progressStrip(page).isVisible()) {
      seen.add(
        (
          await progressStrip(page)
            .innerText()
            .catch(() => "")
        ).trim(),
      );
      await page.waitForTimeout(20);
    }
    seen.delete("");
    const pageTexts = [...seen].filter((text) => /page \d+ of 50/.test(text));
    expect(pageTexts.length).toBeGreaterThanOrEqual(2);
    await page.getByRole("button", { name: /^Burned/ }).waitFor();
    await finish(session);
  }, 360_000); // opens and burns 50 pages: minutes on a busy machine

  it("Cancel half way through 200 pages leaves the document and its boxes as they were", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await openPdf(page, "long.pdf", await pagesWithContacts(200));
    expect(await burnButton(page).innerText()).toContain("Burn (200)");
    await burnButton(page).click();
    await progressStrip(page).waitFor();
    const started = Date.now();
    await page.waitForFunction(
      () => {
        const text = document.querySelector("[data-testid=burn-progress]")?.textContent ?? "";
        return Number(/page (\d+) of 200/.exec(text)?.[1] ?? 0) >= 100;
      },
      undefined,
      { timeout: 300_000 },
    );
    const firstPages = Date.now() - started;
    const cancelledAt = await burnPage(page);
    expect(cancelledAt).toBeLessThan(200);

    // A burn that ran on after Cancel would need about as long again for its remaining pages.
    const encoders = burnEncoders(page);
    const cancelled = await timeCancel(page, "[data-testid=burn-progress]", burnStripGone);
    expect(cancelled).toBeLessThan(firstPages / 4);

    // Once the encoders the burn ran on have ended, nothing of it is left to arrive later: no
    // outcome, no download.
    expect(encoders.count).toBeGreaterThan(0);
    await encoders.ended();
    expect(await burnButton(page).innerText()).toContain("Burn (200)");
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(await page.getByRole("status").filter({ hasText: "Boxes changed" }).count()).toBe(0);
    expect(await page.locator("#page-nav").innerText()).toContain("200");
    expect(session.downloads).toEqual([]);
    expect(session.consoleLines.filter((line) => line.includes("Burn execution error"))).toEqual(
      [],
    );
    await finish(session);
  }, 360_000); // opens 200 pages and burns half of them: minutes on a busy machine

  it("New File during a burn returns to the start screen with no failure notice", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await openPdf(page, "fifty.pdf", await pagesWithContacts(50));
    await burnButton(page).click();
    // By its first page the burn has its encoders.
    await progressStrip(page)
      .getByText(/page \d+ of 50/)
      .waitFor();
    const encoders = burnEncoders(page);
    await page.getByTitle("Open another file").click();
    await page.getByRole("button", { name: "Browse Files" }).waitFor();
    // Once the encoders the abandoned burn ran on have ended, no failure notice of it can arrive.
    expect(encoders.count).toBeGreaterThan(0);
    await encoders.ended();
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(await page.getByRole("button", { name: "Browse Files" }).isVisible()).toBe(true);

    await openPdf(page, "letter.pdf", await pagesWithContacts(1));
    expect(await burnButton(page).innerText()).toContain("Burn (1)");
    expect(await page.getByRole("alert").count()).toBe(0);
    await finish(session);
  });

  it("an edit during the burn says to burn again, and is not reported as a failure", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await openPdf(page, "fifty.pdf", await pagesWithContacts(50));
    await burnButton(page).click();
    // The edit is made inside the page in the frame the burn's progress first shows: a click
    // sent from here can land after a short burn on a busy machine has already ended, and an
    // edit after the burn has nothing to say.
    const editedDuringBurn = await page.evaluate(`new Promise((resolve) => {
      const edit = () => {
        if (!document.querySelector("[data-testid=burn-progress]")) return requestAnimationFrame(edit);
        const toggle = [...document.querySelectorAll("[title]")].find((element) =>
          element.title.includes("Active (Click to disable)"),
        );
        toggle?.click();
        resolve(!!toggle && !!document.querySelector("[data-testid=burn-progress]"));
      };
      edit();
    })`);
    expect(editedDuringBurn).toBe(true);
    await page
      .getByRole("status")
      .filter({ hasText: "Boxes changed during the burn; burn again to include them." })
      // Said when the burn ends, however long its 50 pages take; the test's own guard is the bound.
      .waitFor({ timeout: 0 });
    expect(await page.getByRole("alert").count()).toBe(0);
    expect(await burnButton(page).innerText()).toContain("Burn (49)");
    await finish(session);
  }, 360_000); // opens and burns 50 pages: minutes on a busy machine

  it("on a narrow screen shows its progress and Cancel above the action bar", async () => {
    const session = await openApp(browser, { width: 390, height: 844 });
    const { page } = session;
    await openPdf(page, "fifty.pdf", await pagesWithContacts(50));
    await page
      .getByRole("button", { name: /^Burn \(/ })
      .last()
      .click();
    const strip = page.getByTestId("burn-progress").last();
    await strip.getByText(/page \d+ of 50/).waitFor();
    const [stripBox, viewport] = [await strip.boundingBox(), page.viewportSize()!];
    expect(stripBox!.y).toBeGreaterThan(viewport.height / 2);
    await strip.getByRole("button", { name: "Cancel" }).click();
    await strip.waitFor({ state: "hidden" });
    expect(await page.getByRole("alert").count()).toBe(0);
    await finish(session);
  });
});
