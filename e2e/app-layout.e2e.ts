import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import { dropFile, finish, openApp, waitForStudio, type AppSession } from "./appSession";
import { textPdf } from "./pdfFixtures";

// Every common window width, both themes, a PDF and a photo: each control of the header, the
// toolbar and the bottom bar is inside the window, on top where a press lands, and there once.
// One page per theme and document is resized through the widths rather than opened afresh.

const WIDTHS = [320, 390, 480, 767, 768, 900, 1023, 1024, 1100, 1280, 1440, 1920];
const HEIGHT = 800;
// A right-to-left override that would show "invoice_2024_exe.pdf".
const SPOOFED_NAME = "invoice_2024_\u202Efdp.exe";

const browser = browserForTests();
let pdf: Uint8Array;
beforeAll(async () => {
  pdf = await textPdf([
    { size: [612, 792], lines: ["Quarterly statement", "Contact: jane.doe@example.com"] },
  ]);
});

async function openDocument(kind: "pdf" | "photo", theme: "light" | "dark"): Promise<AppSession> {
  const storage = { velmora_theme: theme };
  if (kind === "photo") {
    const session = await openApp(browser, { path: "/?samplePhoto=1", storage });
    await waitForStudio(session.page);
    return session;
  }
  const session = await openApp(browser, { storage });
  await dropFile(session.page, SPOOFED_NAME, "application/pdf", pdf);
  await waitForStudio(session.page);
  return session;
}

/** The layout after two frames, once a resize has been laid out and painted. */
const settle = (page: Page) =>
  page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );

interface ControlReport {
  where: string;
  name: string;
  problem: string;
}

/**
 * Every shown control of the bars: scrolled into view where its bar scrolls on purpose, then
 * inside the window, on one line and the top element at its centre.
 */
function inspectBars(): {
  problems: ControlReport[];
  actions: Record<string, number>;
  pageScroll: number;
  overflowing: string[];
} {
  const bars: [string, Element | null][] = [
    ["header", document.querySelector("header")],
    ["toolbar", document.querySelector("[data-testid=studio-toolbar]")],
    ["bottom bar", document.querySelector("[data-testid=mobile-action-bar]")],
    ["metadata bar", document.querySelector("[data-testid=exif-gps-bar]")],
  ];
  const shown = (element: Element) =>
    element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
  const nameOf = (element: Element) =>
    element.getAttribute("aria-label") ||
    element.getAttribute("title") ||
    (element.textContent ?? "").trim();
  const problems: ControlReport[] = [];
  const actions: Record<string, number> = {};
  for (const [where, bar] of bars) {
    if (!bar || !shown(bar)) continue;
    for (const control of bar.querySelectorAll("button, input, [data-handle]")) {
      if (!shown(control)) continue;
      const name = nameOf(control);
      const action = /^(Undo|Redo|Burn Redactions|Export|Clear all|Apply current style)/i.exec(
        name,
      );
      if (action) {
        const key = action[1].toLowerCase();
        actions[key] = (actions[key] ?? 0) + 1;
      }
      if (where === "toolbar") {
        // Scroll the bar itself only: scrollIntoView would also shift clipping ancestors and so
        // hide a control that the layout pushed out of the window.
        const view = bar.getBoundingClientRect();
        const place = control.getBoundingClientRect();
        if (place.left < view.left) bar.scrollLeft -= view.left - place.left;
        else if (place.right > view.right) bar.scrollLeft += place.right - view.right;
      }
      const rect = control.getBoundingClientRect();
      const report = (problem: string) => problems.push({ where, name, problem });
      // Half a pixel of slack for edges that land between device pixels.
      const outside =
        rect.left < -0.5 ||
        rect.top < -0.5 ||
        rect.right > innerWidth + 0.5 ||
        rect.bottom > innerHeight + 0.5;
      if (outside) {
        report(`outside the window at ${Math.round(rect.left)}..${Math.round(rect.right)}`);
        continue;
      }
      if (rect.height > 40) report(`wraps: ${Math.round(rect.height)} px tall`);
      const top = document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2);
      if (!top || !(top === control || control.contains(top))) {
        report(`covered by ${top?.outerHTML.slice(0, 80)}`);
      }
    }
  }
  // Only the toolbar and the canvas scroll sideways on purpose.
  const overflowing: string[] = [];
  for (const element of document.querySelectorAll("body *")) {
    if (!(element instanceof HTMLElement) || !shown(element)) continue;
    // Texts folded away for the eye but kept for screen readers are 1 px boxes that clip.
    if (element.scrollWidth <= element.clientWidth + 1 || element.clientWidth <= 1) continue;
    const style = getComputedStyle(element);
    if (style.textOverflow === "ellipsis") continue;
    const scrolls = style.overflowX === "auto" || style.overflowX === "scroll";
    const clips = style.overflowX === "hidden" || style.overflowX === "clip";
    const purpose = element.dataset.testid;
    if (purpose === "studio-toolbar" || purpose === "canvas-viewport") continue;
    if (scrolls || (clips && element.closest("header, [data-testid=mobile-action-bar]"))) {
      overflowing.push(`${element.tagName}.${element.className.slice(0, 60)}`);
    }
  }
  const header = document.querySelector("header > div");
  if (header && header.scrollWidth > header.clientWidth + 1) overflowing.push("header row");
  return {
    problems,
    actions,
    pageScroll: document.documentElement.scrollWidth - innerWidth,
    overflowing,
  };
}

describe.each(["light", "dark"] as const)("every window width, %s theme", (theme) => {
  it.each(["pdf", "photo"] as const)(
    "keeps every control of a %s in the window, clickable and there once",
    async (kind) => {
      const session = await openDocument(kind, theme);
      const { page } = session;
      for (const width of WIDTHS) {
        await page.setViewportSize({ width, height: HEIGHT });
        await settle(page);
        const seen = await page.evaluate(inspectBars);
        const at = `${width} px`;
        expect(seen.problems, at).toEqual([]);
        expect(seen.overflowing, at).toEqual([]);
        expect(seen.pageScroll, at).toBeLessThanOrEqual(0);
        expect(seen.actions, at).toEqual({
          undo: 1,
          redo: 1,
          "burn redactions": 1,
          export: 1,
          "clear all": 1,
          ...(width >= 1024 ? { "apply current style": 1 } : {}),
        });
        const wide = width >= 768;
        expect(await page.getByTestId("mobile-action-bar").isVisible(), at).toBe(!wide);
        expect(await page.getByTitle("Zoom In").isVisible(), at).toBe(wide);
      }
      if (kind === "pdf") {
        await page.setViewportSize({ width: 1280, height: HEIGHT });
        const name = page.locator("header bdi");
        expect(await name.innerText()).toBe("invoice_2024_[U+202E]fdp.exe");
        expect(await name.getAttribute("title")).toBe("invoice_2024_[U+202E]fdp.exe");
        // The certificate keeps the name exactly as the file had it.
        await page.getByRole("button", { name: "Export" }).first().click();
        await page.getByRole("button", { name: "Audit Proof (.json)" }).click();
        const certificate = JSON.parse((await session.nextDownload()).bytes.toString("utf8"));
        expect(certificate.document.original_filename).toBe(SPOOFED_NAME);
      }
      await finish(session);
    },
  );
});

describe("the start screen header", () => {
  it.each(["light", "dark"] as const)(
    "keeps every control in the window and clickable, %s theme",
    async (theme) => {
      const session = await openApp(browser, { storage: { velmora_theme: theme } });
      const { page } = session;
      await page.getByRole("button", { name: "Try Sample Document" }).waitFor();
      for (const width of WIDTHS) {
        await page.setViewportSize({ width, height: HEIGHT });
        await settle(page);
        const seen = await page.evaluate(inspectBars);
        expect(seen.problems, `${width} px`).toEqual([]);
        expect(seen.overflowing, `${width} px`).toEqual([]);
        expect(seen.pageScroll, `${width} px`).toBeLessThanOrEqual(0);
      }
      await finish(session);
    },
  );
});

describe("the box bar", () => {
  it("keeps every bar button and the knob on top and working for boxes 40 to 400 px wide", async () => {
    const session = await openDocument("pdf", "dark");
    const { page } = session;
    const sheet = (await page.getByTestId("page").boundingBox())!;
    const top = sheet.y + 160;
    for (const width of [40, 60, 90, 140, 210, 300, 400]) {
      await page.getByTitle(/^Draw Custom Zone/).click();
      const left = sheet.x + 20;
      await page.mouse.move(left, top);
      await page.mouse.down();
      await page.mouse.move(left + width / 2, top + 20);
      await page.mouse.move(left + width, top + 40);
      await page.mouse.up();
      const zone = page.locator("[data-box-id]").last();
      const at = `${width} px`;
      expect((await zone.boundingBox())!.width, at).toBeCloseTo(width, 0);

      const onTop = (locator: ReturnType<Page["locator"]>) =>
        locator.evaluate((element) => {
          const rect = element.getBoundingClientRect();
          const hit = document.elementFromPoint(
            rect.left + rect.width / 2,
            rect.top + rect.height / 2,
          );
          return !!hit && (hit === element || element.contains(hit));
        });
      const bar = {
        style: zone.getByTitle("Switch Redaction Style"),
        rotate: zone.getByTitle("Rotate +45°"),
        remove: zone.getByTitle("Remove Redaction Box (Delete)"),
        knob: zone.locator('[data-handle="rotate"]'),
      };
      for (const [name, control] of Object.entries(bar)) {
        expect(await onTop(control), `${name} at ${at}`).toBe(true);
      }
      const look = () => zone.evaluate((element) => getComputedStyle(element).backgroundColor);
      expect(await look()).toBe("rgb(0, 0, 0)");
      await bar.style.click();
      expect(await look(), at).toBe("rgb(255, 255, 255)");
      await bar.rotate.click();
      await zone.getByTitle("Reset angle to 0°").waitFor();
      const reset = zone.getByTitle("Reset angle to 0°");
      for (const control of [bar.style, bar.rotate, reset, bar.remove, bar.knob]) {
        expect(await onTop(control), `after a turn at ${at}`).toBe(true);
      }
      await reset.click();
      await reset.waitFor({ state: "detached" });
      const count = await page.locator("[data-box-id]").count();
      await bar.remove.click();
      expect(await page.locator("[data-box-id]").count(), at).toBe(count - 1);
    }
    await finish(session);
  });
});
