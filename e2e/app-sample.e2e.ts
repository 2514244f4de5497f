import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import {
  finish,
  openApp,
  pageDarkShare,
  pagePixels,
  sha256,
  waitForStudio,
  type AppSession,
} from "./appSession";

// The built-in statement from the start screen to the files that leave the dialog.

const browser = browserForTests();

// The statement is 680 by 900 pixels; its fixed boxes cover the value column of four rows.
const pct = (x: number, y: number, w: number, h: number) => ({
  x: (x / 680) * 100,
  y: (y / 900) * 100,
  w: (w / 680) * 100,
  h: (h / 900) * 100,
});
const FIXED_BOXES = {
  ssn: pct(200, 188, 160, 22),
  email: pct(200, 228, 375, 22),
  iban: pct(200, 308, 300, 22),
  card: pct(200, 348, 255, 22),
};
const NAME_VALUE = pct(200, 146, 110, 18);
const PHONE_VALUE = pct(200, 266, 110, 18);

const digestOf = async (page: Page, testId: string) =>
  (await page.getByTestId(testId).innerText()).trim();

async function openSample(session: AppSession) {
  await session.page.getByRole("button", { name: "Try Sample Document" }).click();
  await waitForStudio(session.page);
  await session.page.getByText("4 of 4 suggestions active").waitFor();
}

describe("the sample statement", () => {
  it("loads with four boxes, burns them into the pixels and hands out file and certificate", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await openSample(session);

    // The canvas holds the photo smoothed down to its size on screen, where the 13 px value
    // text is thin: a row of it darkens one or two in a hundred pixels, an empty row none.
    const unburnedName = await pageDarkShare(page, NAME_VALUE);
    expect(unburnedName).toBeGreaterThan(0.008);

    await page.getByRole("button", { name: "Burn (4)" }).click();
    await page.getByRole("button", { name: "Burned ✓" }).waitFor();
    await page.getByText("✓ Cryptographically Burned (Safe)").waitFor();

    for (const [name, box] of Object.entries(FIXED_BOXES)) {
      // Every pixel inside the box is black: nothing of the value survives.
      const inner = { x: box.x + 0.3, y: box.y + 0.3, w: box.w - 0.6, h: box.h - 0.6 };
      // The burned picture replaces the page on the next paint.
      await expect.poll(() => pageDarkShare(page, inner), { message: name }).toBe(1);
      const [[r, g, b]] = await pagePixels(page, [[box.x + box.w / 2, box.y + box.h / 2]]);
      expect(r + g + b, name).toBeLessThan(10);
    }
    // Rows without a box keep their ink.
    expect(await pageDarkShare(page, NAME_VALUE)).toBeCloseTo(unburnedName, 2);
    expect(await pageDarkShare(page, PHONE_VALUE)).toBeGreaterThan(0.008);

    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByText("Document Cryptographically Sanitized").waitFor();
    await page.getByText(/^4 sensitive zones permanently destroyed in \d+ms$/).waitFor();
    const original = await digestOf(page, "original-sha256");
    const sanitized = await digestOf(page, "sanitized-sha256");
    expect(original).toMatch(/^[0-9a-f]{64}$/);
    expect(sanitized).toMatch(/^[0-9a-f]{64}$/);
    expect(sanitized).not.toBe(original);

    await page.getByRole("button", { name: "Save Image" }).click();
    const file = await session.nextDownload();
    expect(file.name).toBe("sanitized_Confidential_Sample_Statement.png");
    expect(sha256(file.bytes)).toBe(sanitized);
    expect(file.bytes.subarray(1, 4).toString("latin1")).toBe("PNG");
    await page.getByRole("button", { name: "Saved to Photos" }).waitFor();

    await page.getByRole("button", { name: "Audit Proof (.json)" }).click();
    const proof = await session.nextDownload();
    expect(proof.name).toBe("Velmora_Certificate_sanitized_Confidential_Sample_Statement.json");
    const certificate = JSON.parse(proof.bytes.toString("utf8"));
    expect(certificate.document).toMatchObject({
      original_filename: "Confidential_Sample_Statement.png",
      file_type: "image",
      original_sha256: original,
      sanitized_sha256: sanitized,
    });
    expect(certificate.redaction_metrics.total_redactions_applied).toBe(4);
    expect(certificate).not.toHaveProperty("certified_by");

    // Share without Web Share ends as a download of the same file.
    await page.getByRole("button", { name: "Share" }).click();
    const shared = await session.nextDownload();
    expect(sha256(shared.bytes)).toBe(sanitized);

    await page.getByRole("button", { name: "Sanitize Another" }).click();
    await page.getByRole("button", { name: "Try Sample Document" }).waitFor();
    expect(await page.getByText("Document Cryptographically Sanitized").count()).toBe(0);
    await finish(session);
  });
});

describe("audit settings", () => {
  it("stores a trimmed firm name that the next certificate and the dialog carry", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await page.getByTitle("Audit settings").click();
    await page.getByRole("heading", { name: "Audit settings" }).waitFor();
    const field = page.locator("#firm-name-input");
    expect(await field.inputValue()).toBe("");
    await field.fill("   Harrowgate & Pine LLP  ");
    await page.locator("#firm-name-save").click();
    await page.getByRole("button", { name: "Saved" }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("velmora_firm_name_v1"))).toBe(
      "Harrowgate & Pine LLP",
    );
    // The label falls back after its moment.
    await page.getByRole("button", { name: "Save", exact: true }).waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: "Redaction Assistant scope" }).click();
    await page.getByText(/heuristic/).waitFor();
    await page.getByTitle("Close").click();

    await openSample(session);
    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByText("Certified by:").waitFor();
    await page.getByText("Harrowgate & Pine LLP", { exact: true }).waitFor();
    await page.getByRole("button", { name: "Audit Proof (.json)" }).click();
    const proof = await session.nextDownload();
    expect(JSON.parse(proof.bytes.toString("utf8")).certified_by).toBe("Harrowgate & Pine LLP");
    await finish(session);
  });
});

describe("theme", () => {
  it("keeps the dark theme across a reload", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await page.getByTitle("Switch to Dark Mode").click();
    await page.getByTitle("Switch to Light Mode").waitFor();
    expect(await page.evaluate(() => localStorage.getItem("velmora_theme"))).toBe("dark");
    await page.reload();
    await page.getByTitle("Switch to Light Mode").waitFor();
    const background = await page.evaluate(
      () => getComputedStyle(document.querySelector("#root > div")!).backgroundColor,
    );
    expect(background).toBe("rgb(11, 12, 16)");
    await finish(session);
  });

  it("reads a stored value other than the exact word as light and writes light back", async () => {
    const session = await openApp(browser, { storage: { velmora_theme: "Dark" } });
    const { page } = session;
    await page.getByTitle("Switch to Dark Mode").waitFor();
    await page.waitForFunction(() => localStorage.getItem("velmora_theme") === "light");
    const background = await page.evaluate(
      () => getComputedStyle(document.querySelector("#root > div")!).backgroundColor,
    );
    expect(background).toBe("rgb(245, 245, 247)");
    await finish(session);
  });
});
