import { readFile } from "node:fs/promises";
import type { Download } from "playwright-core";
import { describe, expect, inject, it } from "vitest";
import { browserForTests, openIsolatedPage } from "./browser";
import { base64 } from "./pdfFixtures";

const browser = browserForTests();

type WebShare = "absent" | "accepts" | "dismissed" | "fails" | "refuses";

/** A harness page with Web Share as the case wants it, optionally inside a shell without plugin. */
async function harnessPage(webShare: WebShare, inShell = false) {
  const session = await openIsolatedPage(browser);
  await session.context.addInitScript(
    ([mode, shell]) => {
      const record = window as unknown as Record<string, unknown>;
      const shared: { name: string; type: string; size: number }[] = [];
      const invoked: string[] = [];
      record.shared = shared;
      record.invoked = invoked;
      const proto = Navigator.prototype as unknown as Record<string, unknown>;
      delete proto.share;
      delete proto.canShare;
      if (mode !== "absent") {
        proto.canShare = (data: ShareData) => mode !== "refuses" && (data.files?.length ?? 0) > 0;
        proto.share = async (data: ShareData) => {
          if (mode === "dismissed") throw new DOMException("Share canceled", "AbortError");
          if (mode === "fails") throw new DOMException("Permission denied", "NotAllowedError");
          for (const f of data.files ?? [])
            shared.push({ name: f.name, type: f.type, size: f.size });
        };
      }
      if (shell) {
        // The desktop shell: a bridge whose plugin answers nothing.
        record.__VELMORA__ = {};
        record.__VELMORA_BRIDGE__ = {
          invoke: async (command: string) => {
            invoked.push(command);
            throw new Error(`${command} not allowed`);
          },
        };
      }
    },
    [webShare, inShell] as const,
  );
  const { page } = session;
  const downloads: Download[] = [];
  page.on("download", (d) => downloads.push(d));
  await page.goto(inject("harnessUrl"));
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  const state = () =>
    page.evaluate(() => {
      const record = window as unknown as Record<string, unknown>;
      return {
        shared: record.shared as { name: string; type: string; size: number }[],
        invoked: record.invoked as string[],
        links: document.querySelectorAll("a[download]").length,
      };
    });
  return { ...session, downloads, state };
}

const statement = new TextEncoder().encode("%PDF-1.7\n% sanitized statement bytes\n%%EOF\n");

async function downloadedBytes(download: Download): Promise<Buffer> {
  return readFile((await download.path())!);
}

async function waitForDownloads(downloads: Download[], count: number) {
  const deadline = Date.now() + 60_000;
  while (downloads.length < count && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

describe("handing out a file in the browser", () => {
  it.each<[WebShare, boolean, number]>([
    ["accepts", true, 0],
    ["dismissed", false, 0],
    ["fails", false, 1],
    ["refuses", false, 1],
    ["absent", false, 1],
  ])("with Web Share that %s: shared %s, downloads %d", async (mode, shares, downloadsExpected) => {
    const { page, context, downloads, state, pageErrors } = await harnessPage(mode);
    const result = await page.evaluate(
      (b64) => window.harness.handOutFile(b64, "sanitized_statement.pdf", "application/pdf"),
      base64(statement),
    );
    expect(result).toEqual({ ok: true });
    // A download needs a link, which stays a second after its click: a hand-out that ended with
    // none made has no download to come.
    if (downloadsExpected === 0) expect((await state()).links).toBe(0);
    await waitForDownloads(downloads, downloadsExpected);
    expect(downloads).toHaveLength(downloadsExpected);
    const { shared } = await state();
    expect(shared).toEqual(
      shares
        ? [{ name: "sanitized_statement.pdf", type: "application/pdf", size: statement.length }]
        : [],
    );
    if (downloadsExpected) {
      expect(downloads[0].suggestedFilename()).toBe("sanitized_statement.pdf");
      expect((await downloadedBytes(downloads[0])).equals(Buffer.from(statement))).toBe(true);
    }
    expect(pageErrors).toEqual([]);
    await context.close();
  });

  it("removes the download link a second after the click", async () => {
    const { page, context, downloads, state } = await harnessPage("absent");
    await page.evaluate(() => window.harness.handOutFile("AAEC", "bytes.bin", ""));
    expect((await state()).links).toBe(1);
    await expect.poll(async () => (await state()).links, { timeout: 60_000 }).toBe(0);
    await waitForDownloads(downloads, 1);
    expect([...(await downloadedBytes(downloads[0]))]).toEqual([0, 1, 2]);
    await context.close();
  });
});

describe("inside the desktop shell without a native plugin", () => {
  it("downloads every file without Web Share, having sent only the probe", async () => {
    const { page, context, downloads, state } = await harnessPage("accepts", true);
    // The host's part: each download, once written, is reported to the page under its name.
    page.on("download", (download) => {
      const detail = { url: download.url(), ok: true, fileName: download.suggestedFilename() };
      void page.evaluate((detail) => {
        window.dispatchEvent(new CustomEvent("velmora-download-outcome", { detail }));
      }, detail);
    });
    const png = base64(new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    const results = await page.evaluate(
      async ([pdf, image]) => [
        await window.harness.handOutFile(pdf, "sanitized_a.pdf", "application/pdf"),
        await window.harness.saveToDevice(pdf, "sanitized_b.pdf", "application/pdf", false),
        await window.harness.saveToDevice(image, "sanitized_c.png", "image/png", true),
        await window.harness.capabilities(),
      ],
      [base64(statement), png] as const,
    );
    expect(results).toEqual([
      { ok: true, message: "Saved to Downloads as sanitized_a.pdf" },
      { ok: true, message: "Saved to Downloads as sanitized_b.pdf" },
      { ok: true, message: "Saved to Downloads as sanitized_c.png" },
      null,
    ]);
    await waitForDownloads(downloads, 3);
    expect(downloads.map((d) => d.suggestedFilename()).sort()).toEqual([
      "sanitized_a.pdf",
      "sanitized_b.pdf",
      "sanitized_c.png",
    ]);
    const image = downloads.find((d) => d.suggestedFilename() === "sanitized_c.png")!;
    expect((await downloadedBytes(image)).toString("base64")).toBe(png);
    const { shared, invoked } = await state();
    expect(shared).toEqual([]);
    expect(invoked).toEqual(["plugin:velmora-native|is_available"]);
    await context.close();
  });
});
