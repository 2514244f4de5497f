import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { browserForTests, openIsolatedPage } from "./browser";
import { dropFile, finish, openApp, waitForStudio, type AppSession } from "./appSession";
import { callInPage, servePage, type PageServer } from "./support/pageServer";
import { popplerPage } from "./support/poppler";
import type { GrayRaster } from "./fontData/referenceRender";
import { cjkPdf, encryptedPdf, standardFontsPdf, textPdf, xfaPdf, type Box } from "./pdfFixtures";

// Text the PDF names but does not carry (CJK text through a predefined CMap, the standard 14
// fonts, ZapfDingbats check marks) is drawn on screen and in the burned copy as pdf.js draws it
// with its font data; files the engine cannot show are named, not passed off as damaged.

const REFERENCE = "/e2e/fontData/referenceRender.ts";
const SCALE = 2;

interface Raster {
  width: number;
  height: number;
  gray: Uint8Array;
}

function fromReference(raster: GrayRaster): Raster {
  return { width: raster.width, height: raster.height, gray: Buffer.from(raster.gray, "base64") };
}

/** Page 1 of a PDF as `pdftoppm` draws it at scale 2, in grey levels. */
function popplerRaster(pdf: Uint8Array): Raster {
  const { width, height, pixels } = popplerPage(pdf, 1, { dpi: 72 * SCALE, gray: true });
  return { width, height, gray: pixels };
}

function pixelsIn(raster: Raster, box: Box): number[] {
  const values: number[] = [];
  for (let y = Math.round(box.y * SCALE); y < Math.round((box.y + box.h) * SCALE); y++) {
    for (let x = Math.round(box.x * SCALE); x < Math.round((box.x + box.w) * SCALE); x++) {
      values.push(raster.gray[y * raster.width + x]);
    }
  }
  return values;
}

/** Share of ink (grey below 128) in a box given in points. */
function inkShare(raster: Raster, box: Box): number {
  const values = pixelsIn(raster, box);
  return values.filter((v) => v < 128).length / values.length;
}

/** Share of the box's pixels whose grey level differs by more than a third of the range. */
function mismatchShare(a: Raster, b: Raster, box: Box): number {
  const [left, right] = [pixelsIn(a, box), pixelsIn(b, box)];
  return left.filter((v, i) => Math.abs(v - right[i]) > 85).length / left.length;
}

const browser = browserForTests();
let dev: PageServer;
let reference: Page;
beforeAll(async () => {
  dev = await servePage({ kind: "source" });
  reference = (await openIsolatedPage(browser)).page;
  await reference.goto(dev.url);
});
afterAll(async () => {
  await dev?.close();
});

const referenceRaster = async (pdf: Uint8Array, withFontData: boolean) =>
  fromReference(
    await callInPage<GrayRaster>(
      reference,
      REFERENCE,
      "renderReference",
      Buffer.from(pdf).toString("base64"),
      withFontData,
    ),
  );

/** Opens the file in the studio, burns it and saves the sanitized PDF. */
async function burnThroughTheApp(session: AppSession, name: string, pdf: Uint8Array) {
  const { page } = session;
  await dropFile(page, name, "application/pdf", pdf);
  await waitForStudio(page);
  await page.getByRole("button", { name: /^Burn \(\d+\)$/ }).click();
  await page.getByRole("button", { name: "Burned ✓" }).waitFor();
  await page.getByRole("button", { name: "Export" }).first().click();
  await page.getByRole("button", { name: "Save to Files" }).click();
  const saved = await session.nextDownload();
  expect(saved.name).toBe(`sanitized_${name}`);
  return saved.bytes;
}

describe("font data the PDF does not carry", () => {
  it("draws CJK text through a predefined CMap into the burned copy", async () => {
    const { bytes, lines } = await cjkPdf();
    // Without the CMap the library draws nothing at all: the fault this guards against.
    const bare = await referenceRaster(bytes, false);
    for (const line of lines) expect(inkShare(bare, line)).toBe(0);
    const expected = await referenceRaster(bytes, true);

    const session = await openApp(browser);
    const burned = popplerRaster(await burnThroughTheApp(session, "japanese.pdf", bytes));
    expect([burned.width, burned.height]).toEqual([expected.width, expected.height]);
    for (const line of lines) {
      expect(inkShare(expected, line)).toBeGreaterThan(0.05);
      expect(inkShare(burned, line)).toBeGreaterThan(0.05);
      expect(mismatchShare(burned, expected, line)).toBeLessThan(0.02);
    }
    // The CMaps came from one packed file, the standard fonts were never asked for.
    const fetched = await session.page.evaluate(() =>
      performance.getEntriesByType("resource").map((entry) => new URL(entry.name).pathname),
    );
    expect(fetched.filter((path) => path.endsWith(".bin"))).toEqual([
      expect.stringMatching(/^\/assets\/pdf-cmaps-[\w-]{8}\.bin$/),
    ]);
    await finish(session);
  });

  it("draws Helvetica and ZapfDingbats check marks from the shipped fonts", async () => {
    const { bytes, helvetica, checkMarks } = await standardFontsPdf();
    const expected = await referenceRaster(bytes, true);
    const session = await openApp(browser);
    const burned = popplerRaster(await burnThroughTheApp(session, "form.pdf", bytes));
    for (const box of [helvetica, checkMarks]) {
      expect(inkShare(expected, box)).toBeGreaterThan(0.03);
      expect(mismatchShare(burned, expected, box)).toBeLessThan(0.02);
    }
    // The check marks are the dingbat glyphs, not some other glyph a system font offers.
    const bare = await referenceRaster(bytes, false);
    expect(mismatchShare(bare, expected, checkMarks)).toBeGreaterThan(0.02);
    await finish(session);
  });
});

describe("files the engine cannot show", () => {
  it("names a password-protected PDF and a dynamic XFA form, and opens neither", async () => {
    const session = await openApp(browser);
    const { page } = session;
    const alerts: string[] = [];
    page.on("dialog", (dialog) => {
      alerts.push(dialog.message());
      void dialog.accept();
    });
    const locked = encryptedPdf(await textPdf([{ size: [400, 300], lines: ["Salary letter"] }]));
    const lockedNotice =
      /^This PDF is password-protected\. Please remove the password and try again\.$/;
    const xfaNotice =
      /^This PDF is a dynamic \(XFA\) form\. Its filled-in content cannot be shown or burned here/;
    const cases: [string, Uint8Array, RegExp, string][] = [
      ["locked.pdf", locked, lockedNotice, "PasswordException: No password given"],
      // Told apart by the placeholder on page 1, and by the library's own verdict on a form
      // whose page is blank.
      ["placeholder.pdf", await xfaPdf(), xfaNotice, "XfaFormError: "],
      ["blank.pdf", await xfaPdf({ placeholder: false }), xfaNotice, "XfaFormError: "],
    ];
    for (const [name, bytes, notice, logged] of cases) {
      const failed = page.waitForEvent("console", (msg) =>
        msg.text().startsWith("Failed to load document or photo:"),
      );
      await dropFile(page, name, "application/pdf", bytes);
      expect((await failed).text()).toContain(`Failed to load document or photo: ${logged}`);
      await page.getByRole("alert").getByText(notice).waitFor();
      expect(await page.getByText("That file could not be opened.").count()).toBe(0);
      // No studio, so nothing that could burn the placeholder as the sanitized document.
      expect(await page.getByTestId("page-canvas").count()).toBe(0);
      expect(await page.getByRole("button", { name: /^Burn/ }).count()).toBe(0);
    }
    expect(alerts).toEqual([
      "This PDF is password-protected. Please remove the password and try again.",
    ]);
    await finish(session);
  });
});
