import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import {
  dropFile,
  finish,
  openApp,
  pageDarkShare,
  pdfImages,
  pdfPageSizes,
  sha256,
  waitForStudio,
} from "./appSession";
import { chromiumPdf, encryptedPdf, textPdf } from "./pdfFixtures";
import { popplerText } from "./support/poppler";

// PDFs from the file picker and the drop zone, bad ones included.

const browser = browserForTests();

const LETTER: [number, number] = [612, 792];

async function chooseFile(page: Page, name: string, mimeType: string, bytes: Uint8Array) {
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("button", { name: "Browse Files" }).click();
  await (await chooser).setFiles({ name, mimeType, buffer: Buffer.from(bytes) });
}

const navigatorText = async (page: Page) =>
  (await page.locator("#page-nav").innerText()).replace(/\s+/g, " ").trim();

describe("a three-page PDF", () => {
  it("pages by navigator and keys, takes a Find & Redact box, and saves an image-only PDF", async () => {
    const pdf = await textPdf([
      { size: LETTER, lines: ["Quarterly account summary", "Prepared for the board"] },
      { size: LETTER, lines: ["Project Heliotrope budget", "Contact the treasury desk"] },
      { size: LETTER, lines: ["Appendix", "Heliotrope vendor list"] },
    ]);
    const session = await openApp(browser);
    const { page } = session;
    await chooseFile(page, "board-pack.pdf", "application/pdf", pdf);
    await waitForStudio(page);

    expect(await navigatorText(page)).toBe("1 / 3");
    expect(await page.locator("#page-prev").isDisabled()).toBe(true);
    await page.locator("#page-next").click();
    expect(await navigatorText(page)).toBe("2 / 3");
    await page.keyboard.press("ArrowRight");
    expect(await navigatorText(page)).toBe("3 / 3");
    expect(await page.locator("#page-next").isDisabled()).toBe(true);
    await page.keyboard.press("ArrowRight");
    expect(await navigatorText(page)).toBe("3 / 3");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    expect(await navigatorText(page)).toBe("1 / 3");

    await page.locator("#find-redact-input").fill("Heliotrope");
    await page
      .locator("#find-redact-count")
      .getByText(/^2 matches/)
      .waitFor();
    await page.locator("#find-redact-all").click();
    await page
      .locator("#find-redact-added")
      .getByText("Added 2. Review the boxes, then Burn.")
      .waitFor();
    expect(await navigatorText(page)).toBe("2 / 3");
    const firstLine = {
      x: (50 / 612) * 100,
      y: (48 / 792) * 100,
      w: (140 / 612) * 100,
      h: (16 / 792) * 100,
    };
    const inkBefore = await pageDarkShare(page, firstLine);

    await page.getByRole("button", { name: /^Burn \(\d+\)$/ }).click();
    await page.getByRole("button", { name: "Burned ✓" }).waitFor();
    await waitForStudio(page);
    // The page on screen is the reopened output, with the match painted black into it.
    expect(await navigatorText(page)).toBe("2 / 3");
    await expect
      .poll(() => pageDarkShare(page, firstLine), { timeout: 60_000 })
      .toBeGreaterThan(inkBefore + 0.15);

    await page.getByRole("button", { name: "Export" }).first().click();
    const shown = (await page.getByTestId("sanitized-sha256").innerText()).trim();
    await page.getByRole("button", { name: "Save to Files" }).click();
    const saved = await session.nextDownload();
    expect(saved.name).toBe("sanitized_board-pack.pdf");
    expect(sha256(saved.bytes)).toBe(shown);

    const text = popplerText(saved.bytes);
    expect(text.trim()).toBe("");
    expect(pdfPageSizes(saved.bytes)).toEqual([LETTER, LETTER, LETTER]);
    const images = pdfImages(saved.bytes);
    expect(images.map((image) => image.page)).toEqual([1, 2, 3]);
    for (const image of images) {
      expect(image.width).toBe(LETTER[0] * 2);
      expect(image.height).toBe(LETTER[1] * 2);
    }
    await finish(session);
  });
});

describe("bad files on the start screen", () => {
  it("ends the busy state for each, says why, stays usable, and then opens a good file", async () => {
    const printed = await chromiumPdf(browser, "<h1>Salary letter</h1><p>Private terms.</p>");
    const damaged = "That file could not be opened.";
    const locked = "This PDF is password-protected. Please remove the password and try again.";
    const badFiles: [string, string, Uint8Array, string][] = [
      ["empty.pdf", "application/pdf", new Uint8Array(), damaged],
      [
        "notes.pdf",
        "application/pdf",
        new TextEncoder().encode("just some notes, not a PDF\n"),
        damaged,
      ],
      [
        "broken.jpg",
        "image/jpeg",
        Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 1, 2, 3]),
        damaged,
      ],
      ["locked.pdf", "application/pdf", encryptedPdf(printed), locked],
    ];
    const session = await openApp(browser);
    const { page } = session;
    const alerts: string[] = [];
    page.on("dialog", (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    for (const [name, type, bytes, notice] of badFiles) {
      const failed = page.waitForEvent("console", (msg) =>
        msg.text().startsWith("Failed to load document or photo:"),
      );
      await dropFile(page, name, type, bytes);
      await failed;
      // Busy or not, the start screen comes back with its buttons.
      await page.getByRole("button", { name: "Browse Files" }).waitFor();
      await page.waitForFunction(() => !document.querySelector("[role=status]"));
      expect(await page.getByTestId("page-canvas").count(), name).toBe(0);
      await page.getByRole("alert").getByText(notice).waitFor();
      // A protected file is never called damaged.
      if (notice === locked) expect(await page.getByText(damaged).count()).toBe(0);
    }
    await dropFile(page, "salary.pdf", "application/pdf", printed);
    await waitForStudio(page);
    await page.getByText("salary.pdf").first().waitFor();
    expect(await page.getByText(damaged).count()).toBe(0);
    // Each bad file reached the load and failed there, rather than being ignored by a busy screen.
    const failures = session.consoleLines.filter((line) =>
      line.startsWith("error: Failed to load document or photo:"),
    );
    expect(failures).toHaveLength(badFiles.length);
    expect(failures.at(-1)).toBe(
      "error: Failed to load document or photo: PasswordException: No password given",
    );
    expect(alerts).toEqual([locked]);
    await finish(session);
  });
});
