import { readFileSync } from "node:fs";
import type { Download, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { DOWNLOAD_OUTCOME_TIMEOUT_MS } from "../src/foundation/shareSave";
import { browserForTests } from "./browser";
import {
  dropFile,
  finish,
  hostReports,
  nextDownloadOf,
  openApp,
  sha256,
  waitForStudio,
  type AppSession,
} from "./appSession";
import { textPdf } from "./pdfFixtures";

// Saving inside the desktop shell, with the test in the host's part: the page hears how each
// download ended through the shell's outcome event and says exactly that, never more.

const browser = browserForTests();

/** How long the page shows a confirmation the host worded. */
const CONFIRMATION_MS = 5000;

/**
 * Stops the page's clock a moment ahead of where it stands. The clock runs on while the test reads
 * it, and on a busy machine the moment read may be past before the pause lands: read it again then.
 */
async function pauseClock(page: Page) {
  for (let tries = 1; ; tries++) {
    const soon = await page.evaluate(() => Date.now() + 100);
    try {
      await page.clock.pauseAt(soon);
      return;
    } catch (error) {
      if (tries >= 10 || !String(error).includes("to the past")) throw error;
    }
  }
}

async function openExportedSample(session: AppSession) {
  const { page } = session;
  await page.getByRole("button", { name: "Try Sample Document" }).click();
  await waitForStudio(page);
  await page.getByRole("button", { name: "Export" }).first().click();
  await page.getByText("Document Cryptographically Sanitized").waitFor();
}

describe("saving inside the desktop shell", () => {
  it("a photo: no success before the host confirms; the host's name and failure are shown", async () => {
    const session = await openApp(browser, { shell: true, clock: true });
    const { page } = session;
    await openExportedSample(session);

    await page.getByRole("button", { name: "Save Image" }).click();
    const first = await nextDownloadOf(session, 0);
    await page.getByRole("button", { name: "Saving…" }).waitFor();
    // Every timer the page has set runs, short of the minute it gives a host that never answers.
    await page.clock.runFor(DOWNLOAD_OUTCOME_TIMEOUT_MS / 2);
    expect(await page.getByRole("button", { name: "Saving…" }).count()).toBe(1);
    expect(await page.getByText(/Saved to/).count()).toBe(0);
    const name = "sanitized_Confidential_Sample_Statement (2).png";
    await hostReports(page, { url: first.url(), ok: true, fileName: name });
    await page.getByRole("button", { name: `Saved to Downloads as ${name}` }).waitFor();
    expect(await page.getByText("Saved to Photos").count()).toBe(0);

    await page.getByRole("button", { name: `Saved to Downloads as ${name}` }).click();
    const second = await nextDownloadOf(session, 1);
    expect(second.url()).not.toBe(first.url());
    await hostReports(page, {
      url: second.url(),
      ok: false,
      reason: "the download folder is read-only",
    });
    await page
      .getByRole("button", { name: "Could not save: the download folder is read-only" })
      .waitFor();
    expect(await page.getByText(/Saved to/).count()).toBe(0);
    await finish(session);
  });

  it("a failure stays until it is dismissed or the save is tried again", async () => {
    const session = await openApp(browser, { shell: true, clock: true });
    const { page } = session;
    await openExportedSample(session);
    const failure = "Could not save: no room left on the disk";

    await page.getByRole("button", { name: "Save Image" }).click();
    const first = await nextDownloadOf(session, 0);
    await hostReports(page, { url: first.url(), ok: false, reason: "no room left on the disk" });
    await page.getByRole("button", { name: failure }).waitFor();
    // Far longer than a confirmation stays: the failure is still there, unread or not.
    await page.clock.runFor(CONFIRMATION_MS * 6);
    expect(await page.getByRole("button", { name: failure }).count()).toBe(1);
    await page.getByRole("button", { name: "Dismiss the save failure" }).click();
    await page.getByRole("button", { name: "Save Image" }).waitFor();
    expect(await page.getByText(failure).count()).toBe(0);

    // Saving again replaces a failure at once.
    await page.getByRole("button", { name: "Save Image" }).click();
    const second = await nextDownloadOf(session, 1);
    await hostReports(page, { url: second.url(), ok: false, reason: "no room left on the disk" });
    await page.getByRole("button", { name: failure }).click();
    await page.getByRole("button", { name: "Saving…" }).waitFor();
    expect(await page.getByRole("button", { name: "Dismiss the save failure" }).count()).toBe(0);
    const third = await nextDownloadOf(session, 2);
    const name = "sanitized_Confidential_Sample_Statement.png";
    await hostReports(page, { url: third.url(), ok: true, fileName: name });
    await page.getByRole("button", { name: `Saved to Downloads as ${name}` }).waitFor();
    // The page's timers answer to this clock: with it stopped, only running it ends the
    // confirmation, so the failure above stayed through every timer the page had set.
    await pauseClock(page);
    await page.clock.runFor(CONFIRMATION_MS * 2);
    await page.getByRole("button", { name: "Save Image" }).waitFor();
    await finish(session);
  });

  it("two saves pressed with no pause both land and each reports its own outcome", async () => {
    const session = await openApp(browser, { shell: true });
    const { page } = session;
    await openExportedSample(session);
    const sanitized = (await page.getByTestId("sanitized-sha256").innerText()).trim();

    await page.getByRole("button", { name: "Save Image" }).click();
    await page.getByRole("button", { name: "Audit Proof (.json)" }).click();
    await expect.poll(() => session.downloads.length).toBe(2);
    const byName = (name: string) =>
      session.downloads.find((download) => download.suggestedFilename() === name)!;
    const image = byName("sanitized_Confidential_Sample_Statement.png");
    const proof = byName("Velmora_Certificate_sanitized_Confidential_Sample_Statement.json");
    expect(image.url()).not.toBe(proof.url());
    // The links stay readable until the host has reported them.
    expect(sha256(await readAll(image))).toBe(sanitized);
    expect(JSON.parse((await readAll(proof)).toString("utf8")).document.sanitized_sha256).toBe(
      sanitized,
    );

    await hostReports(page, { url: proof.url(), ok: true, fileName: proof.suggestedFilename() });
    await hostReports(page, { url: image.url(), ok: true, fileName: image.suggestedFilename() });
    await page
      .getByRole("button", {
        name: "Saved to Downloads as sanitized_Confidential_Sample_Statement.png",
      })
      .waitFor();
    await page
      .getByTestId("hand-out-status")
      .getByText(
        "Saved to Downloads as Velmora_Certificate_sanitized_Confidential_Sample_Statement.json",
      )
      .waitFor();
    await finish(session);
  });

  it("a PDF save reports where it went as well", async () => {
    const session = await openApp(browser, { shell: true });
    const { page } = session;
    const pdf = await textPdf([{ size: [612, 792], lines: ["Contact: anna@example.com"] }]);
    await dropFile(page, "letter.pdf", "application/pdf", pdf);
    await waitForStudio(page);
    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByRole("button", { name: "Save to Files" }).click();
    const saved = await nextDownloadOf(session, 0);
    await page.getByRole("button", { name: "Saving…" }).waitFor();
    await hostReports(page, { url: saved.url(), ok: true, fileName: "sanitized_letter.pdf" });
    await page
      .getByRole("button", { name: "Saved to Downloads as sanitized_letter.pdf" })
      .waitFor();
    await finish(session);
  });
});

async function readAll(download: Download): Promise<Buffer> {
  return readFileSync(await download.path());
}
