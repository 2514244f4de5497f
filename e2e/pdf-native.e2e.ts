import { execFileSync } from "node:child_process";
import { describe, expect, inject, it } from "vitest";
import { browserForTests, openIsolatedPage } from "./browser";
import { base64, textPdf } from "./pdfFixtures";

// A native plugin is never present on the desktop; this stands one in through the shell's
// bridge so the native engine runs with real pdf.js text and real PNG decoding.
const browser = browserForTests();

const png = execFileSync("convert", ["-size", "30x20", "xc:#102030", "png:-"]);

async function pageWithPlugin(openReply: unknown) {
  const session = await openIsolatedPage(browser);
  await session.context.addInitScript(
    ([reply, pngData]) => {
      const record = window as unknown as Record<string, unknown>;
      const sent: { command: string; args: Record<string, unknown> }[] = [];
      record.sent = sent;
      record.__VELMORA_BRIDGE__ = {
        invoke: async (command: string, args: Record<string, unknown>) => {
          const name = command.replace("plugin:velmora-native|", "");
          sent.push({ command: name, args: name === "pdf_open" ? { bytes: true } : args });
          if (name === "is_available") return { available: true, platform: "android" };
          if (name === "pdf_open") {
            // A text stands for the plugin's failure message.
            if (typeof reply === "string") throw new Error(reply);
            return reply;
          }
          if (name === "pdf_render_page") return { data: pngData };
          if (name === "pdf_close") return null;
          throw new Error(`unknown ${name}`);
        },
      };
    },
    [openReply, png.toString("base64")] as const,
  );
  await session.page.goto(inject("harnessUrl"));
  await session.page.waitForFunction(() => document.body.dataset.ready === "true");
  const sent = () =>
    session.page.evaluate(() => (window as unknown as { sent: { command: string }[] }).sent);
  return { ...session, sent };
}

describe("the native engine behind a plugin", () => {
  it("reads text with pdf.js where the shapes agree, draws the plugin's PNG, and closes once", async () => {
    const file = await textPdf([
      { size: [612, 792], lines: ["Reach me at sam.lee@example.net"] },
      { size: [612, 792], lines: ["Sideways to the plugin"] },
    ]);
    const reply = {
      docId: "n-1",
      textSupported: false,
      numPages: 2,
      pages: [
        { width: 612, height: 792 },
        { width: 792, height: 612 },
      ],
    };
    const { page, context, consoleLines, sent } = await pageWithPlugin(reply);
    const doc = await page.evaluate((b64) => window.harness.open({ base64: b64 }), base64(file));
    if ("error" in doc) throw new Error(doc.error.message);
    expect(doc.engine).toBe("native");
    expect(doc.pages.map((p) => p.textItems.map((i) => i.str))).toEqual([
      ["Reach me at sam.lee@example.net"],
      [],
    ]);
    expect(doc.pages[0].detectedBoxes.map((b) => b.type)).toEqual(["email"]);
    expect(consoleLines).toContain(
      "warning: Page 2: engines disagree on page shape, skipping detection",
    );

    const rendered = await page.evaluate((id) => window.harness.render(id, 1, 2), doc.id);
    expect(rendered).toMatchObject({ width: 30, height: 20 });
    await page.evaluate((id) => window.harness.closeTwice(id), doc.id);
    const after = await page.evaluate((id) => window.harness.render(id, 1, 2), doc.id);
    expect(after).toEqual({ error: { name: "Error", message: "PDF document is closed" } });
    expect((await sent()).map((s) => s.command)).toEqual([
      "is_available",
      "pdf_open",
      "pdf_render_page",
      "pdf_close",
    ]);
    // The extraction's own pdf.js document was released; the worker stays for the next
    // document until a reset ends it.
    expect(page.workers().length).toBeLessThanOrEqual(1);
    await page.evaluate(() => window.harness.releasePdfEngine());
    const deadline = Date.now() + 60_000;
    while (page.workers().length > 0 && Date.now() < deadline) await page.waitForTimeout(50);
    expect(page.workers()).toHaveLength(0);
    await context.close();
  });

  it.each([
    ["a reply the engine cannot use", undefined, { engine: "pdfjs" }, true],
    ["a failed open", "native crash", { engine: "pdfjs" }, true],
    [
      "a locked file",
      "PDF_LOCKED: needs a password",
      { error: { name: "Error", message: "PDF_LOCKED" } },
      false,
    ],
  ])("after %s, opens or fails as the engine choice says", async (_c, reply, outcome, warned) => {
    const file = await textPdf([{ size: [300, 300], lines: ["Fallback text"] }]);
    const { page, context, consoleLines } = await pageWithPlugin(reply);
    const doc = await page.evaluate((b64) => window.harness.open({ base64: b64 }), base64(file));
    expect(doc).toMatchObject(outcome);
    const warning = "warning: Native PDF engine failed, falling back to pdf.js:";
    expect(consoleLines.some((line) => line.startsWith(warning))).toBe(warned);
    await context.close();
  });
});
