import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";
import { browserForTests, waitForStill } from "./browser";
import { dropFile, finish, openApp, waitForStudio } from "./appSession";
import { textPdf } from "./pdfFixtures";

// axe-core over every screen in both themes: text and controls readable against what lies
// behind them (WCAG 2.1 AA contrast) and every control, image and field named.

const axeSource = readFileSync(
  createRequire(import.meta.url).resolve("axe-core/axe.min.js"),
  "utf8",
);

const browser = browserForTests();
let pdf: Uint8Array;
beforeAll(async () => {
  pdf = await textPdf([
    { size: [612, 792], lines: ["Quarterly statement", "Contact: jane.doe@example.com"] },
    { size: [612, 792], lines: ["Second page"] },
  ]);
});

interface Finding {
  rule: string;
  target: string;
  detail: string;
  text: string;
}

// The page shell fixes its viewport against pinch zoom on purpose (meta-viewport), and the burned
// canvas is a scroll area without a focusable element (scrollable-region-focusable): neither is
// about contrast or names, which is what this checks.
const CHECKED = (rule: string) =>
  rule === "color-contrast" ||
  rule === "label" ||
  rule === "document-title" ||
  rule.endsWith("-name") ||
  rule.endsWith("-alt");

/** One axe reading of the WCAG 2.1 A and AA contrast and naming findings. */
async function readAxe(page: Page): Promise<Finding[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  const findings = await page.evaluate(async () => {
    const axe = (window as unknown as { axe: typeof import("axe-core") }).axe;
    const result = await axe.run(document, {
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
    });
    return result.violations.flatMap((violation) =>
      violation.nodes.map((node) => {
        const data = node.any[0]?.data as
          { fgColor?: string; bgColor?: string; contrastRatio?: number } | undefined;
        return {
          rule: violation.id,
          target: node.target.join(" "),
          detail: data?.contrastRatio
            ? `${data.fgColor} on ${data.bgColor}: ${data.contrastRatio}`
            : (node.failureSummary ?? "").split("\n").slice(1, 2).join(" ").trim(),
          text:
            (document.querySelector(node.target.join(" ")) as HTMLElement | null)?.innerText?.slice(
              0,
              30,
            ) ?? "",
        };
      }),
    );
  });
  return findings.filter((finding) => CHECKED(finding.rule));
}

/**
 * The findings of the page at rest. axe reads colours as they are drawn, so a colour still
 * fading in would read as a contrast fault: the page is read once nothing moves, and again
 * until two readings in a row agree.
 */
async function audit(page: Page): Promise<Finding[]> {
  await waitForStill(page);
  let last = await readAxe(page);
  for (let reading = 0; reading < 8; reading++) {
    await waitForStill(page);
    const next = await readAxe(page);
    if (JSON.stringify(next) === JSON.stringify(last)) return next;
    last = next;
  }
  return last;
}

/**
 * The strongest contrast between any pixel of a control and its corner (the ground it sits on):
 * a graphic that must be seen, such as a style swatch, needs 3:1 (WCAG 1.4.11).
 */
async function strongestEdge(page: Page, control: ReturnType<Page["locator"]>): Promise<number> {
  const png = (await control.screenshot()).toString("base64");
  return page.evaluate(async (png) => {
    const bitmap = await createImageBitmap(
      await (await fetch(`data:image/png;base64,${png}`)).blob(),
    );
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d")!;
    context.drawImage(bitmap, 0, 0);
    const { data } = context.getImageData(0, 0, bitmap.width, bitmap.height);
    const channel = (v: number) => {
      const c = v / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    const luminance = (i: number) =>
      0.2126 * channel(data[i]) + 0.7152 * channel(data[i + 1]) + 0.0722 * channel(data[i + 2]);
    const ground = luminance(0);
    let strongest = 1;
    for (let i = 0; i < data.length; i += 4) {
      const l = luminance(i);
      strongest = Math.max(strongest, (Math.max(l, ground) + 0.05) / (Math.min(l, ground) + 0.05));
    }
    return strongest;
  }, png);
}

describe.each(["light", "dark"] as const)("accessibility, %s theme", (theme) => {
  it("finds nothing on the start screen, the studio and its dialogs", async () => {
    const session = await openApp(browser, { storage: { velmora_theme: theme } });
    const { page } = session;
    const findings: Record<string, Finding[]> = {};
    const check = async (screen: string) => {
      findings[screen] = await audit(page);
    };
    await page.getByRole("button", { name: "Try Sample Document" }).waitFor();
    await check("start screen");
    // An animation whose keyframes are missing never starts, and so never reports a start.
    await page.evaluate(() => {
      const started: string[] = [];
      (window as unknown as { started: string[] }).started = started;
      document.addEventListener("animationstart", (event) => started.push(event.animationName));
    });
    await page.getByTitle("Audit settings").click();
    await page.waitForFunction(() =>
      (window as unknown as { started: string[] }).started.includes("fadeIn"),
    );
    await page.getByRole("button", { name: "Redaction Assistant scope" }).click();
    await check("audit settings");
    await page.getByTitle("Close").click();

    await dropFile(page, "statement.pdf", "application/pdf", pdf);
    await waitForStudio(page);
    await check("studio with a PDF");
    // The review panel's style chip of a blackout box and, restyled, of a whiteout box.
    const chip = page.getByTitle(/^Current style: /).first();
    expect(await strongestEdge(page, chip), "blackout chip").toBeGreaterThanOrEqual(3);
    await chip.click();
    await page.getByTitle("Current style: whiteout (Click to toggle)").waitFor();
    expect(await strongestEdge(page, chip), "whiteout chip").toBeGreaterThanOrEqual(3);
    await page.locator("[data-box-id]").first().click();
    await check("a selected box");
    await page.getByTitle("Color: Choose a custom corporate or brand color").click();
    await check("colour popover");
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 400);
    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByText("Document Cryptographically Sanitized").waitFor();
    await check("result dialog");
    await page.getByLabel("Close").click();

    await page.setViewportSize({ width: 390, height: 844 });
    await check("narrow studio");
    await page.getByTestId("mobile-action-bar").getByTitle("Redaction Assistant").click();
    await check("assistant drawer");
    await page.getByTitle("Close Assistant").click();

    await page.setViewportSize({ width: 1280, height: 850 });
    await page.getByTitle("Open another file").click();
    await page.getByRole("button", { name: "Try Sample Document" }).click();
    await waitForStudio(page);
    await check("studio with a photo");

    expect(findings).toEqual(Object.fromEntries(Object.keys(findings).map((k) => [k, []])));
    await finish(session);
  }, 360_000); // nine screens, each read until two readings agree: minutes on a busy machine
});
