// A value that Chromium's print breaks at a line end is boxed on both lines, and the user meets it
// as one finding: one row in the review panel, and dismissing, deleting (from the panel, or with
// the key on either box) and undoing act on both boxes. The burned output shows it: a dismissed value keeps its ink on both lines, a kept one
// is dark on both.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { dropFile, finish, openApp, waitForStudio } from "./appSession";
import { browserForTests } from "./browser";
import { chromiumPdf } from "./pdfFixtures";
import {
  expectCovered,
  expectInk,
  phraseWords,
  renderBurned,
  wordsOf,
} from "./support/burnedPages";

const browser = browserForTests();

const LETTER = `<!doctype html><html><head><style>
  body { margin: 60px; font: 13px "DejaVu Sans", sans-serif; }
</style></head><body>
<p style="width: 205px">Our customer number is 219-09-9999 as agreed</p>
<p style="width: 230px">Please pay into GB82 WEST 1234 5698 7654 32 by Friday</p>
</body></html>`;

/** Waits until the page shows `total` boxes, `dismissed` of them as ghosts. */
async function waitForBoxes(page: Page, total: number, dismissed: number) {
  await page.waitForFunction(
    ([total, dismissed]) =>
      document.querySelectorAll("[data-box-id]").length === total &&
      document.querySelectorAll("[data-box-id][data-dismissed]").length === dismissed,
    [total, dismissed],
  );
}

/** Burns the `count` active boxes and saves the sanitized PDF; its bytes. */
async function burnAndSave(
  page: Page,
  nextDownload: () => Promise<{ bytes: Buffer }>,
  count: number,
): Promise<Buffer> {
  await page.getByRole("button", { name: `Burn (${count})` }).click();
  await page.getByRole("button", { name: "Burned ✓" }).waitFor();
  await page.getByRole("button", { name: "Export" }).first().click();
  await page.getByRole("button", { name: "Save to Files" }).click();
  return (await nextDownload()).bytes;
}

const rowsOf = (page: Page, category: string) =>
  page.locator(`[data-category=${category}] [data-box-row]`);

describe("a value broken at a line end", () => {
  it("is one finding: dismiss, delete and undo act on both lines, and the burn shows it", async () => {
    const source = await chromiumPdf(browser, LETTER);
    const [{ words }] = wordsOf(source);
    // Poppler's words: the SSN in two pieces on two lines, the IBAN's groups over two lines.
    const ssn = ["219-", "09-9999"].flatMap((piece) => phraseWords(words, piece));
    const iban = ["GB82 WEST 1234", "5698 7654 32"].flatMap((piece) => phraseWords(words, piece));
    expect(new Set(ssn.map((word) => word.y)).size).toBe(2);
    expect(new Set(iban.map((word) => word.y)).size).toBe(2);

    const session = await openApp(browser);
    const { page } = session;
    await dropFile(page, "letter.pdf", "application/pdf", source);
    await waitForStudio(page);
    const panel = page.getByTestId("assistant-panel");

    await waitForBoxes(page, 4, 0);
    await panel.getByText("2 of 2 suggestions active").waitFor();
    await panel.getByText("2 found").waitFor();
    expect(await rowsOf(page, "identity").count()).toBe(1);
    expect(await rowsOf(page, "financial").count()).toBe(1);

    await rowsOf(page, "financial").getByTitle("Active (Click to disable)").click();
    await waitForBoxes(page, 4, 2);
    await panel.getByText("1 of 2 suggestions active").waitFor();

    await rowsOf(page, "identity").getByTitle("Delete this redaction box").click();
    await waitForBoxes(page, 2, 2);
    await panel.getByText("0 of 1 suggestions active").waitFor();

    await page.keyboard.press("Control+z");
    await waitForBoxes(page, 4, 2);
    await panel.getByText("1 of 2 suggestions active").waitFor();

    // The IBAN's second line picked on the page and deleted with the key takes its first line too.
    await page.locator("[data-box-id^=iban-]").last().click();
    await page.keyboard.press("Delete");
    await waitForBoxes(page, 2, 0);
    await page.keyboard.press("Control+z");
    await waitForBoxes(page, 4, 2);

    // Both SSN boxes are burned, neither IBAN box.
    const first = renderBurned(await burnAndSave(page, session.nextDownload, 2), 1);
    for (const word of ssn) expectCovered(`SSN piece ${word.text}`, first, word);
    for (const word of iban) expectInk(`dismissed IBAN group ${word.text}`, first, word);

    // Approved again, the IBAN is dark on both lines.
    await page.getByRole("button", { name: "Close", exact: true }).click();
    await rowsOf(page, "financial").getByTitle("Disabled (Click to enable)").click();
    await waitForBoxes(page, 4, 0);
    const second = renderBurned(await burnAndSave(page, session.nextDownload, 4), 1);
    for (const word of [...ssn, ...iban]) expectCovered(`value piece ${word.text}`, second, word);
    await finish(session);
  });
});
