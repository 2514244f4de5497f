import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll, inject } from "vitest";

export const CHROMIUM_PATH = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--no-first-run",
];

export function baseUrl(): string {
  return inject("baseUrl");
}

/** Each launch gets a fresh temporary profile from Playwright. */
export async function launchBrowser(extraArgs: string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
  });
}

/**
 * One Chromium for the tests of a file, or of the describe block this is called in: launched
 * before they run and closed after them. The value stands for that browser once it is launched.
 */
export function browserForTests(): Browser {
  let launched: Browser | null = null;
  beforeAll(async () => {
    launched = await launchBrowser();
  });
  afterAll(async () => {
    await launched?.close();
    launched = null;
  });
  return new Proxy({} as Browser, {
    get(_, key) {
      if (!launched) throw new Error("the tests' browser is used outside its tests");
      const value: unknown = Reflect.get(launched, key, launched);
      return typeof value === "function" ? value.bind(launched) : value;
    },
  });
}

export interface IsolatedPage {
  context: BrowserContext;
  page: Page;
  /** Every request that tried to leave 127.0.0.1; each was aborted. */
  foreignRequests: string[];
  consoleLines: string[];
  pageErrors: string[];
}

/** A page whose requests may only reach this machine's loopback address. */
export async function openIsolatedPage(
  browser: Browser,
  options: Parameters<Browser["newContext"]>[0] = {},
): Promise<IsolatedPage> {
  const context = await browser.newContext({ acceptDownloads: true, ...options });
  // A wait for the page guards against a hang, not a slow machine: a minute, as the tests' own.
  context.setDefaultTimeout(60_000);
  const foreignRequests: string[] = [];
  await context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    const local =
      url.hostname === "127.0.0.1" || url.protocol === "blob:" || url.protocol === "data:";
    if (local) return route.continue();
    foreignRequests.push(url.href);
    return route.abort();
  });
  const page = await context.newPage();
  const consoleLines: string[] = [];
  const pageErrors: string[] = [];
  page.on("console", (msg) => consoleLines.push(`${msg.type()}: ${msg.text()}`));
  page.on("pageerror", (err) => pageErrors.push(String(err)));
  return { context, page, foreignRequests, consoleLines, pageErrors };
}

/**
 * Resolves once nothing on the page has been in a finite animation (CSS transitions and entrance
 * animations; a spinner that turns for ever is left out) and `selector`'s box has kept its place
 * and size for a quarter of a second of frames: the page as it will stay. The quiet spell covers a
 * transition that a render still to come would start.
 */
export async function waitForStill(page: Page, selector = "body") {
  await page.waitForFunction(
    (target) =>
      new Promise<boolean>((resolve) => {
        const element = document.querySelector(target);
        if (!element) return resolve(false);
        const began = performance.now();
        let shape = "";
        const frame = () => {
          const r = element.getBoundingClientRect();
          const now = `${r.x},${r.y},${r.width},${r.height}`;
          const moving = document
            .getAnimations()
            .some(
              (a) =>
                a.playState === "running" && a.effect?.getComputedTiming().endTime !== Infinity,
            );
          if (moving || (shape && now !== shape)) return resolve(false);
          shape = now;
          if (performance.now() - began < 250) return requestAnimationFrame(frame);
          resolve(true);
        };
        requestAnimationFrame(frame);
      }),
    selector,
    { timeout: 60_000 },
  );
}
