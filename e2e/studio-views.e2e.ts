import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { browserForTests, openIsolatedPage, waitForStill } from "./browser";
import { textPdf } from "./pdfFixtures";
import { servePage, type PageServer } from "./support/pageServer";

// The studio's views mounted on the harness page and driven as a user would: keys, drags and
// presses on the product's own labels; results read back from the pixels on screen.

type Rgb = [number, number, number];
interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

const browser = browserForTests();
let server: PageServer;
let harnessUrl: string;

beforeAll(async () => {
  // The views harness is not part of the production build: only index.html is built into dist/.
  server = await servePage({ kind: "source", page: "e2e/views-harness/index.html" });
  harnessUrl = server.url;
});

afterAll(async () => {
  await server?.close();
});

async function openStudio(
  document: "statement" | "threePage",
  options: { theme?: "light" | "dark"; width?: number; height?: number } = {},
) {
  const isolated = await openIsolatedPage(browser, {
    viewport: { width: options.width ?? 1280, height: options.height ?? 850 },
  });
  const { page } = isolated;
  await page.goto(harnessUrl);
  await page.waitForFunction(() => !!window.studioViews);
  await page.evaluate(([name, theme]) => window.studioViews.load(name, theme), [
    document,
    options.theme ?? "dark",
  ] as const);
  await page.waitForSelector("[data-testid=page]");
  // Let the fit zoom and its size transition settle before measuring.
  await waitForStill(page, "[data-testid=page]");
  return isolated;
}

async function rect(page: Page, selector: string): Promise<Box> {
  const box = await page.locator(selector).first().boundingBox();
  if (!box) throw new Error(`${selector} is not on screen`);
  return box;
}

const centre = (box: Box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

async function drag(page: Page, from: { x: number; y: number }, to: { x: number; y: number }) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let step = 1; step <= 8; step++) {
    await page.mouse.move(
      from.x + ((to.x - from.x) * step) / 8,
      from.y + ((to.y - from.y) * step) / 8,
    );
  }
  await page.mouse.up();
}

/** Colours of the screen at CSS-pixel points, decoded in the page from a screenshot. */
async function pixels(page: Page, points: { x: number; y: number }[]): Promise<Rgb[]> {
  const png = (await page.screenshot()).toString("base64");
  return page.evaluate(
    async ({ png, points }) => {
      const blob = await (await fetch(`data:image/png;base64,${png}`)).blob();
      const bitmap = await createImageBitmap(blob);
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d")!;
      context.drawImage(bitmap, 0, 0);
      return points.map(({ x, y }) => {
        const [r, g, b] = context.getImageData(Math.round(x), Math.round(y), 1, 1).data;
        return [r, g, b] as [number, number, number];
      });
    },
    { png, points },
  );
}

/** Share of dark pixels (all channels below 100) inside a CSS-pixel rectangle of the screen. */
async function darkShare(page: Page, area: Box): Promise<number> {
  const png = (await page.screenshot()).toString("base64");
  return page.evaluate(
    async ({ png, area }) => {
      const bitmap = await createImageBitmap(
        await (await fetch(`data:image/png;base64,${png}`)).blob(),
      );
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d")!;
      context.drawImage(bitmap, 0, 0);
      const { data } = context.getImageData(
        Math.round(area.x),
        Math.round(area.y),
        Math.max(1, Math.round(area.width)),
        Math.max(1, Math.round(area.height)),
      );
      let dark = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] < 100 && data[i + 1] < 100 && data[i + 2] < 100) dark++;
      }
      return dark / (data.length / 4);
    },
    { png, area },
  );
}

const near = (actual: Rgb, expected: Rgb, tolerance = 6) =>
  actual.every((value, i) => Math.abs(value - expected[i]) <= tolerance);

const boxesOf = (page: Page) => page.evaluate(() => window.studioViews.state().boxes);
const boxOf = async (page: Page, id: string) => (await boxesOf(page)).find((box) => box.id === id)!;

describe("drawing zones and the history keys", () => {
  it("draws a zone with D and a drag, ignores a 1 % drag, and undoes and redoes by keyboard", async () => {
    const { page, pageErrors, foreignRequests } = await openStudio("statement");
    const sheet = await rect(page, "[data-testid=page]");
    const at = (px: number, py: number) => ({
      x: sheet.x + (sheet.width * px) / 100,
      y: sheet.y + (sheet.height * py) / 100,
    });

    await page.keyboard.press("d");
    expect(await page.getByTitle(/^Draw Custom Zone/).getAttribute("aria-pressed")).toBe("true");
    await drag(page, at(20, 70), at(20.6, 75));
    expect(await boxesOf(page)).toHaveLength(4);

    await drag(page, at(20, 70), at(50, 80));
    const boxes = await boxesOf(page);
    expect(boxes).toHaveLength(5);
    expect(boxes[4]).toMatchObject({ refCode: "CZ-01", style: "blackout", page: 1 });
    expect(boxes[4].bbox.x).toBeCloseTo(20, 0);
    expect(boxes[4].bbox.w).toBeCloseTo(30, 0);
    expect(await page.getByTitle(/^Select & Move/).getAttribute("aria-pressed")).toBe("true");

    const inside = at(35, 75);
    await page.mouse.click(10, 300); // deselect so the box bar does not cover the probe
    expect(near((await pixels(page, [inside]))[0], [0, 0, 0])).toBe(true);

    await page.keyboard.press("Control+z");
    expect(await boxesOf(page)).toHaveLength(4);
    expect(near((await pixels(page, [inside]))[0], [255, 255, 255])).toBe(true);
    await page.keyboard.press("Control+Shift+Z");
    expect(await boxesOf(page)).toHaveLength(5);
    expect(near((await pixels(page, [inside]))[0], [0, 0, 0])).toBe(true);

    expect(pageErrors).toEqual([]);
    expect(foreignRequests).toEqual([]);
    await page.context().close();
  });
});

describe("direct manipulation of a box", () => {
  it("moves a box until it stops at the page's right edge", async () => {
    const { page } = await openStudio("statement");
    const sheet = await rect(page, "[data-testid=page]");
    const before = await rect(page, '[data-box-id="ssn-01"]');
    await drag(page, centre(before), { x: centre(before).x + 2000, y: centre(before).y });
    const after = await rect(page, '[data-box-id="ssn-01"]');
    expect(after.x + after.width).toBeCloseTo(sheet.x + sheet.width, 0);
    const { bbox } = await boxOf(page, "ssn-01");
    expect(bbox.x + bbox.w).toBeCloseTo(100, 6);
    await page.keyboard.press("Escape");
    const [edge, left] = await pixels(page, [
      { x: sheet.x + sheet.width - 3, y: centre(after).y },
      { x: centre(before).x, y: centre(before).y },
    ]);
    expect(near(edge, [0, 0, 0])).toBe(true);
    expect(near(left, [255, 255, 255])).toBe(true);
    await page.context().close();
  });

  it("resizes from the right-hand handle", async () => {
    const { page } = await openStudio("statement");
    const sheet = await rect(page, "[data-testid=page]");
    await page.click('[data-box-id="iban-01"]');
    const handle = await rect(page, '[data-box-id="iban-01"] [data-handle="e"]');
    await drag(page, centre(handle), {
      x: centre(handle).x + sheet.width * 0.1,
      y: centre(handle).y + 40,
    });
    const { bbox } = await boxOf(page, "iban-01");
    expect(bbox).toMatchObject({ x: 30, y: 40, h: 3 });
    expect(bbox.w).toBeCloseTo(50, 0);
    await page.keyboard.press("Escape");
    const [grown] = await pixels(page, [
      { x: sheet.x + sheet.width * 0.78, y: sheet.y + sheet.height * 0.415 },
    ]);
    expect(near(grown, [0, 0, 0])).toBe(true);
    await page.context().close();
  });

  it("rotates with the knob to 90° and resets with 0°", async () => {
    const { page } = await openStudio("statement");
    await page.click('[data-box-id="iban-01"]');
    const box = await rect(page, '[data-box-id="iban-01"]');
    const knob = await rect(page, '[data-handle="rotate"]');
    const middle = centre(box);
    // The knob stands above or, where the box bar would reach under it, below the centre; a
    // quarter turn clockwise from where it stands takes it to the right or to the left.
    const from = centre(knob);
    const side = Math.sign(middle.y - from.y);
    await drag(page, from, { x: middle.x + side * 150, y: middle.y + 2 * side });
    expect((await boxOf(page, "iban-01")).bbox.rotation).toBe(90);
    await page.getByTitle("Rotate redaction box (90°)").waitFor();
    const [above] = await pixels(page, [{ x: middle.x, y: middle.y - box.width * 0.4 }]);
    expect(near(above, [0, 0, 0])).toBe(true);
    await page.getByTitle("Reset angle to 0°").click();
    expect((await boxOf(page, "iban-01")).bbox.rotation).toBe(0);
    await expect(page.getByTitle("Reset angle to 0°").count()).resolves.toBe(0);
    await page.context().close();
  });
});

describe("ending a gesture and holding Space", () => {
  it("puts a moved box back on Escape and on leaving the window, and keeps it on release", async () => {
    const { page } = await openStudio("statement");
    const start = (await boxOf(page, "ssn-01")).bbox;
    const from = centre(await rect(page, '[data-box-id="ssn-01"]'));
    const to = { x: from.x + 120, y: from.y + 60 };
    for (const callOff of [
      () => page.keyboard.press("Escape"),
      () => page.evaluate(() => window.dispatchEvent(new FocusEvent("blur"))),
    ]) {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 4 });
      expect((await boxOf(page, "ssn-01")).bbox.x).toBeGreaterThan(start.x);
      await callOff();
      await page.mouse.move(to.x + 50, to.y, { steps: 2 });
      await page.mouse.up();
      expect((await boxOf(page, "ssn-01")).bbox).toEqual(start);
    }
    await page.keyboard.press("Escape");
    const [home] = await pixels(page, [from]);
    expect(near(home, [0, 0, 0])).toBe(true);
    await drag(page, from, to);
    expect((await boxOf(page, "ssn-01")).bbox.x).toBeGreaterThan(start.x);
    await page.context().close();
  });

  it("pans while Space is held, also after a toolbar button was clicked, then gives the tool back", async () => {
    const { page } = await openStudio("statement");
    await page.evaluate(() => window.studioViews.ops.setZoom(2.5));
    await waitForStill(page, "[data-testid=page]");
    await page.getByTitle(/^Draw Custom Zone/).click();
    const viewport = page.locator("[data-testid=canvas-viewport]");
    const scroll = () => viewport.evaluate((view) => [view.scrollLeft, view.scrollTop]);
    const before = await scroll();
    const box = await rect(page, "[data-testid=canvas-viewport]");
    const middle = centre(box);

    await page.keyboard.down(" ");
    expect(await page.getByTitle(/^Pan Workspace/).getAttribute("aria-pressed")).toBe("true");
    await drag(page, middle, { x: middle.x - 200, y: middle.y - 150 });
    await page.keyboard.up(" ");
    const after = await scroll();
    expect(after[0] - before[0]).toBeCloseTo(200, -1);
    expect(after[1] - before[1]).toBeCloseTo(150, -1);
    expect(await page.getByTitle(/^Draw Custom Zone/).getAttribute("aria-pressed")).toBe("true");
    expect(await boxesOf(page)).toHaveLength(4);
    await page.context().close();
  });
});

describe("styles", () => {
  it("restyles the selected box with 1 to 4 and the popover's Deep Navy", async () => {
    const { page } = await openStudio("statement", { theme: "light" });
    await page.click('[data-box-id="iban-01"]');
    const probe = async () => {
      const box = await rect(page, '[data-box-id="iban-01"]');
      return (await pixels(page, [{ x: box.x + box.width * 0.8, y: box.y + box.height / 2 }]))[0];
    };
    await page.keyboard.press("2");
    expect((await boxOf(page, "iban-01")).style).toBe("whiteout");
    expect(near(await probe(), [255, 255, 255])).toBe(true);
    await page.keyboard.press("3");
    expect(near(await probe(), [0x47, 0x55, 0x69])).toBe(true);
    await page.keyboard.press("4");
    expect((await boxOf(page, "iban-01")).style).toBe("blur");
    await page.keyboard.press("1");
    expect(near(await probe(), [0, 0, 0])).toBe(true);

    const colorButton = page.getByTitle("Color: Choose a custom corporate or brand color");
    await colorButton.click();
    await colorButton.click();
    await expect(page.getByText("Preset Palettes").count()).resolves.toBe(0);
    await colorButton.click();
    await page.getByText("Deep Navy").click();
    await expect(page.getByText("Preset Palettes").count()).resolves.toBe(0);
    expect(await boxOf(page, "iban-01")).toMatchObject({ style: "custom", customColor: "#0f172a" });
    expect(await page.evaluate(() => window.studioViews.state().activeStyle)).toBe("custom");
    expect(near(await probe(), [0x0f, 0x17, 0x2a])).toBe(true);
    await page.context().close();
  });

  it("keeps keys typed into the colour field and Find & Redact away from the shortcuts", async () => {
    const { page } = await openStudio("statement");
    await page.click('[data-box-id="iban-01"]');
    await page.getByTitle("Color: Choose a custom corporate or brand color").click();
    const field = page.getByLabel("Colour code");
    await field.click();
    await field.press("End");
    for (const key of ["1", "d", "Backspace", "Backspace", "Delete"]) await field.press(key);
    expect(await boxOf(page, "iban-01")).toMatchObject({ style: "custom", customColor: "#475569" });

    // The first press outside the popover only closes it.
    await page.mouse.click(5, 400);
    await expect(page.getByText("Preset Palettes").count()).resolves.toBe(0);
    const find = page.locator("#find-redact-input");
    await find.click();
    for (const key of ["1", "d", "2", "Backspace", "Backspace", "Backspace", "Backspace"]) {
      await find.press(key);
    }
    const state = await page.evaluate(() => window.studioViews.state());
    expect(state.boxes).toHaveLength(4);
    expect(state.selectedBoxId).toBe("iban-01");
    expect(state.activeTool).toBe("select");
    expect(state.activeStyle).toBe("custom");
    await page.context().close();
  });
});

describe("review panel", () => {
  it("dismisses and approves a category", async () => {
    const { page } = await openStudio("statement");
    const card = page.locator('[data-category="financial"]');
    const ibanCentre = centre(await rect(page, '[data-box-id="iban-01"]'));
    await card.getByTitle("Dismiss all in category").click();
    await card.getByText("0/2").waitFor();
    await page.getByText("2 of 4 suggestions active").waitFor();
    expect(await page.locator('[data-dismissed="true"]').count()).toBe(2);
    expect(near((await pixels(page, [ibanCentre]))[0], [0, 0, 0], 60)).toBe(false);
    await card.getByTitle("Approve all in category").click();
    await card.getByText("2/2").waitFor();
    expect(near((await pixels(page, [ibanCentre]))[0], [0, 0, 0])).toBe(true);
    await page.context().close();
  });

  it("jumps to a box's page from its row, and pages with the arrow keys", async () => {
    const { page } = await openStudio("threePage");
    await page.getByText("Credit Card", { exact: true }).click();
    await page.locator("#page-nav").getByText("3 / 3").waitFor();
    expect(await page.evaluate(() => window.studioViews.state().selectedBoxId)).toBe("card-p3");
    await page.locator('[data-box-id="card-p3"]').waitFor();
    await page.keyboard.press("ArrowLeft");
    await page.locator("#page-nav").getByText("2 / 3").waitFor();
    await page.locator('[data-box-id="phone-p2"]').waitFor();
    expect(await page.locator('[data-box-id="card-p3"]').count()).toBe(0);
    await page.context().close();
  });

  it("finds and redacts a phrase on every page", async () => {
    const { page } = await openStudio("threePage");
    await page.locator("#find-redact-input").fill("  acme ltd");
    await page.locator("#find-redact-count").getByText("3 matches on 2 pages").waitFor();
    await page.locator("#find-redact-all").click();
    await page
      .locator("#find-redact-added")
      .getByText("Added 3. Review the boxes, then Burn.")
      .waitFor();
    await page.locator("#page-nav").getByText("2 / 3").waitFor();
    const added = (await boxesOf(page)).filter((box) => box.type === "search");
    expect(added.map((box) => [box.refCode, box.page, box.style])).toEqual([
      ["FR-01", 2, "blackout"],
      ["FR-02", 3, "blackout"],
      ["FR-03", 3, "blackout"],
    ]);
    const sheet = await rect(page, "[data-testid=page]");
    const { bbox } = added[0];
    const [covered] = await pixels(page, [
      {
        x: sheet.x + (sheet.width * (bbox.x + bbox.w / 2)) / 100,
        y: sheet.y + (sheet.height * (bbox.y + bbox.h / 2)) / 100,
      },
    ]);
    expect(near(covered, [0, 0, 0])).toBe(true);
    await page.getByText('Find: "acme ltd"').first().waitFor();
    await page.locator("#find-redact-all").click();
    await page.locator("#find-redact-added").getByText("Already redacted.").waitFor();
    await page.context().close();
  });
});

describe("narrow window", () => {
  it("opens the drawer from the AI button and closes it once a row is chosen", async () => {
    const { page } = await openStudio("statement", { width: 390, height: 844 });
    expect(await page.getByTestId("assistant-panel").count()).toBe(0);
    expect(await page.getByTitle("Undo (⌘Z / Ctrl+Z)").isVisible()).toBe(false);
    await page.getByText("AI (4)").click();
    await page.getByTestId("assistant-drawer").waitFor();
    const fontSize = await page
      .locator("#find-redact-input")
      .evaluate((input) => getComputedStyle(input).fontSize);
    expect(fontSize).toBe("16px");
    await page.getByText("Email Address").click();
    await page.getByTestId("assistant-drawer").waitFor({ state: "detached" });
    expect(await page.evaluate(() => window.studioViews.state().selectedBoxId)).toBe("eml-01");
    await page.context().close();
  });
});

describe("burned document", () => {
  it("shows the badge and no boxes once burned, and the boxes again after an edit", async () => {
    const { page } = await openStudio("statement");
    await page.getByTitle(/^Burn Redactions: Permanently destroy text/).click();
    await page.getByText("✓ Cryptographically Burned (Safe)").waitFor();
    expect(await page.locator("[data-box-id]").count()).toBe(0);
    await page
      .getByTitle(/^Burn Redactions: Permanently destroy text/)
      .getByText("Burned ✓")
      .waitFor();
    await page.keyboard.press("d");
    const sheet = await rect(page, "[data-testid=page]");
    await drag(
      page,
      { x: sheet.x + 40, y: sheet.y + sheet.height - 80 },
      { x: sheet.x + 140, y: sheet.y + sheet.height - 40 },
    );
    await page.locator("[data-box-id]").first().waitFor();
    expect(await page.locator("[data-box-id]").count()).toBe(5);
    await page.context().close();
  });
});

describe("a real three-page PDF", () => {
  it("renders only the page on display, pages with the keys and redacts a phrase over its ink", async () => {
    const pdf = await textPdf([
      { size: [612, 792], lines: ["Quarterly statement", "Contact: jane.doe@example.com"] },
      { size: [612, 792], lines: ["Paid to Acme Ltd on 3 May"] },
      { size: [612, 792], lines: ["ACME LTD remittance advice", "acme ltd ref 44"] },
    ]);
    const { page, pageErrors, foreignRequests } = await openStudio("statement");
    await page.evaluate(
      (base64) => window.studioViews.loadPdf(base64),
      Buffer.from(pdf).toString("base64"),
    );
    await page.locator("#page-nav").getByText("1 / 3").waitFor();
    await page.locator('[data-category="contact"]').getByText("1/1").waitFor();
    await page.waitForFunction(() => window.studioViews.renders[1] === 1);
    // The first page's picture is on the canvas (drawn at twice its 612 points).
    await page.waitForFunction(
      () => document.querySelector<HTMLCanvasElement>("[data-testid=page-canvas]")?.width === 1224,
    );
    const renders = () => page.evaluate(() => ({ ...window.studioViews.renders }));

    // React runs the effects of one commit before it renders the next update, so every later
    // update shown on screen is a fence: a second drawing set off earlier would be counted by then.
    await page.keyboard.press("ArrowRight");
    await page.locator("#page-nav").getByText("2 / 3").waitFor();
    await page.waitForFunction(() => window.studioViews.renders[2] === 1);
    expect(await renders()).toEqual({ 1: 1, 2: 1 });

    await page.evaluate(() => window.studioViews.ops.setZoom(0.7));
    await waitForStill(page, "[data-testid=page]");
    await page.locator("#find-redact-input").fill("acme ltd");
    await page.locator("#find-redact-count").getByText("3 matches on 2 pages").waitFor();
    // The zoom drew neither page again.
    expect(await renders()).toEqual({ 1: 1, 2: 1 });
    const hit = (await page.evaluate(() => window.studioViews.ops.searchText("acme ltd")))[0];
    const sheet = await rect(page, "[data-testid=page]");
    const area = {
      x: sheet.x + (sheet.width * hit.bbox.x) / 100,
      y: sheet.y + (sheet.height * hit.bbox.y) / 100,
      width: (sheet.width * hit.bbox.w) / 100,
      height: (sheet.height * hit.bbox.h) / 100,
    };
    const ink = await darkShare(page, area);
    expect(ink).toBeGreaterThan(0.02);
    expect(ink).toBeLessThan(0.6);
    await page.locator("#find-redact-all").click();
    await page
      .locator("#find-redact-added")
      .getByText("Added 3. Review the boxes, then Burn.")
      .waitFor();
    await page.mouse.click(sheet.x + 5, sheet.y + sheet.height - 5);
    expect(
      await darkShare(page, {
        ...area,
        x: area.x + 2,
        y: area.y + 2,
        width: area.width - 4,
        height: area.height - 4,
      }),
    ).toBeGreaterThan(0.98);
    expect(await page.evaluate(() => ({ ...window.studioViews.renders }))).toEqual({ 1: 1, 2: 1 });
    expect(pageErrors).toEqual([]);
    expect(foreignRequests).toEqual([]);
    await page.context().close();
  });
});

/** The harness with a file handed to the store's load. */
async function openWithStore(file: { base64: string; name: string; type: string }) {
  const isolated = await openIsolatedPage(browser, { viewport: { width: 1280, height: 850 } });
  const { page } = isolated;
  await page.goto(harnessUrl);
  await page.waitForFunction(() => !!window.studioViews);
  await page.evaluate(
    ({ base64, name, type }) => window.studioViews.loadFile(base64, name, type),
    file,
  );
  await page.waitForSelector("[data-testid=page]");
  await waitForStill(page, "[data-testid=page]");
  return isolated;
}

/** A statement picture under the built-in sample's name, ink where its fixed boxes lie. */
async function statementPicture(page: Page): Promise<string> {
  return page.evaluate(async () => {
    const canvas = document.createElement("canvas");
    canvas.width = 680;
    canvas.height = 900;
    const context = canvas.getContext("2d")!;
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, 680, 900);
    context.fillStyle = "#111827";
    context.font = "bold 18px sans-serif";
    context.fillText("Account holder: Jane Example", 40, 120);
    for (const [y, text] of [
      [205, "372-51-8406"],
      [245, "marten.quillby@harrowgate-capital.com"],
    ] as const) {
      context.fillText(text, 205, y);
    }
    const blob = await new Promise<Blob>((resolve) =>
      canvas.toBlob((b) => resolve(b!), "image/png"),
    );
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let binary = "";
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return btoa(binary);
  });
}

describe("files through the store's load", () => {
  it("edits the statement sample: draw, undo, redo, move to the edge, restyle and dismiss", async () => {
    const scratch = await openIsolatedPage(browser);
    await scratch.page.goto(harnessUrl);
    const base64 = await statementPicture(scratch.page);
    await scratch.context.close();

    const { page, pageErrors, foreignRequests } = await openWithStore({
      base64,
      name: "Confidential_Sample_Statement.png",
      type: "image/png",
    });
    await page.getByText("4 of 4 suggestions active").waitFor();
    await page.getByText("EXIF GPS", { exact: true }).waitFor();
    expect(await page.locator("#find-redact").count()).toBe(0);
    const sheet = await rect(page, "[data-testid=page]");
    expect(sheet.width / sheet.height).toBeCloseTo(680 / 900, 2);
    const at = (px: number, py: number) => ({
      x: sheet.x + (sheet.width * px) / 100,
      y: sheet.y + (sheet.height * py) / 100,
    });

    const ssn = await rect(page, '[data-box-id="sample-ssn"]');
    expect(near((await pixels(page, [centre(ssn)]))[0], [0, 0, 0])).toBe(true);

    await page.keyboard.press("d");
    await drag(page, at(10, 80), at(10.5, 85));
    await drag(page, at(10, 80), at(60, 90));
    expect(await page.locator("[data-box-id]").count()).toBe(5);
    await page.getByText("Custom Redaction #1").waitFor();
    await page.keyboard.press("Escape");
    expect(near((await pixels(page, [at(35, 85)]))[0], [0, 0, 0])).toBe(true);
    await page.keyboard.press("Control+z");
    await page.getByText("4 of 4 suggestions active").waitFor();
    expect(near((await pixels(page, [at(35, 85)]))[0], [255, 255, 255])).toBe(true);
    await page.keyboard.press("Control+Shift+Z");
    await page.getByText("5 of 5 suggestions active").waitFor();

    await drag(page, centre(ssn), { x: centre(ssn).x + 3000, y: centre(ssn).y });
    const moved = await rect(page, '[data-box-id="sample-ssn"]');
    expect(moved.x + moved.width).toBeCloseTo(sheet.x + sheet.width, 0);

    await page.getByTitle("Color: Choose a custom corporate or brand color").click();
    await page.getByText("Deep Navy").click();
    await page.keyboard.press("Escape");
    expect(near((await pixels(page, [centre(moved)]))[0], [0x0f, 0x17, 0x2a])).toBe(true);

    const financial = page.locator('[data-category="financial"]');
    await financial.getByTitle("Dismiss all in category").click();
    await financial.getByText("0/2").waitFor();
    expect(await page.locator('[data-dismissed="true"]').count()).toBe(2);
    await financial.getByTitle("Approve all in category").click();
    await financial.getByText("2/2").waitFor();

    expect(pageErrors).toEqual([]);
    expect(foreignRequests).toEqual([]);
    await page.context().close();
  });

  it("finds and redacts in a three-page PDF; dismissed boxes do not count as redacted", async () => {
    const pdf = await textPdf([
      { size: [612, 792], lines: ["Quarterly statement"] },
      { size: [612, 792], lines: ["Paid to Acme Ltd on 3 May"] },
      { size: [612, 792], lines: ["ACME LTD remittance advice", "acme ltd ref 44"] },
    ]);
    const { page, pageErrors } = await openWithStore({
      base64: Buffer.from(pdf).toString("base64"),
      name: "report.pdf",
      type: "application/pdf",
    });
    await page.locator("#page-nav").getByText("1 / 3").waitFor();
    await page.keyboard.press("ArrowRight");
    await page.locator("#page-nav").getByText("2 / 3").waitFor();

    await page.locator("#find-redact-input").fill("Acme Ltd");
    await page.locator("#find-redact-count").getByText("3 matches on 2 pages").waitFor();
    const redactAll = page.locator("#find-redact-all");
    const notice = page.locator("#find-redact-added");
    await redactAll.click();
    await notice.getByText("Added 3. Review the boxes, then Burn.").waitFor();
    expect(await page.getByText('Find: "Acme Ltd"').count()).toBe(3);
    await redactAll.click();
    await notice.getByText("Already redacted.").waitFor();

    const custom = page.locator('[data-category="custom"]');
    await custom.getByTitle("Dismiss all in category").click();
    await custom.getByText("0/3").waitFor();
    await redactAll.click();
    await notice.getByText("Added 3. Review the boxes, then Burn.").waitFor();
    await custom.getByText("3/6").waitFor();

    await custom.locator("[data-box-row]").nth(5).click();
    await page.locator("#page-nav").getByText("3 / 3").waitFor();
    expect(pageErrors).toEqual([]);
    await page.context().close();
  });
});
