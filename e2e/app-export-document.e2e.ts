import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import {
  dropFile,
  finish,
  hostReports,
  nextDownloadOf,
  nextFrame,
  openApp,
  waitForStudio,
} from "./appSession";
import { textPdf } from "./pdfFixtures";

// The export dialog speaks for the document it was opened on: what its Save button said, and a
// save still under way, end with that document, and the next document's dialog starts clean.

const browser = browserForTests();

/** How many of the page's download links point at `url`. */
function downloadLinks(page: Page, url: string) {
  return page.evaluate(
    (url) =>
      [...document.querySelectorAll<HTMLAnchorElement>("a[download]")].filter(
        (link) => link.href === url,
      ).length,
    url,
  );
}

async function exportLetter(page: Page, name: string, line: string) {
  const pdf = await textPdf([{ size: [612, 792], lines: [line] }]);
  await dropFile(page, name, "application/pdf", pdf);
  await waitForStudio(page);
  await page.getByRole("button", { name: "Export" }).first().click();
  await page.getByText("Document Cryptographically Sanitized").waitFor();
}

describe("the export dialog after Sanitize Another", () => {
  it("shows nothing of the first document's saves beside the second's digest", async () => {
    const session = await openApp(browser, { shell: true });
    const { page } = session;
    await exportLetter(page, "first.pdf", "Contact: anna@example.com");
    const firstDigest = (await page.getByTestId("sanitized-sha256").innerText()).trim();

    // A failure that stays until dismissed, then a second try the host has not answered yet.
    const failure = "Could not save: no room left on the disk";
    await page.getByRole("button", { name: "Save to Files" }).click();
    const failed = await nextDownloadOf(session, 0);
    await hostReports(page, { url: failed.url(), ok: false, reason: "no room left on the disk" });
    await page.getByRole("button", { name: failure }).click();
    const unanswered = await nextDownloadOf(session, 1);
    await page.getByRole("button", { name: "Saving…" }).waitFor();

    await page.getByRole("button", { name: "Sanitize Another" }).click();
    await page.getByTestId("drop-zone").waitFor();
    await exportLetter(page, "second.pdf", "Call 020 7946 0018 or write to bob@example.org");
    const secondDigest = (await page.getByTestId("sanitized-sha256").innerText()).trim();
    expect(secondDigest).not.toBe(firstDigest);

    const dialog = page.getByRole("dialog");
    await dialog.getByRole("button", { name: "Save to Files" }).waitFor();
    expect(await dialog.getByText(/Saving…|Could not save|Saved to/).count()).toBe(0);
    expect(await dialog.getByRole("button", { name: "Dismiss the save failure" }).count()).toBe(0);

    // The first document's save ends now: its word goes nowhere. The page lets go of the link
    // once it has taken the word, and shows what it made of it by the next frame.
    expect(await downloadLinks(page, unanswered.url())).toBe(1);
    await hostReports(page, { url: unanswered.url(), ok: true, fileName: "sanitized_first.pdf" });
    await expect.poll(() => downloadLinks(page, unanswered.url())).toBe(0);
    await nextFrame(page);
    expect(await dialog.getByText(/Saved to|Could not save/).count()).toBe(0);

    // The second document's own save reports as ever.
    await dialog.getByRole("button", { name: "Save to Files" }).click();
    const own = await nextDownloadOf(session, 2);
    expect(own.suggestedFilename()).toBe("sanitized_second.pdf");
    await hostReports(page, { url: own.url(), ok: true, fileName: "sanitized_second.pdf" });
    await dialog
      .getByRole("button", { name: "Saved to Downloads as sanitized_second.pdf" })
      .waitFor();
    await finish(session);
  });
});
