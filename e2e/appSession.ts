// The whole application as a user meets it: the production build in Chromium, Web Share taken
// away so that every hand-out ends as a download, and every download kept for its bytes.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Browser, Download, Page, Worker } from "playwright-core";
import { expect, onTestFinished } from "vitest";
import { baseUrl, openIsolatedPage, type IsolatedPage } from "./browser";

export interface AppSession extends IsolatedPage {
  downloads: Download[];
  /** The next download that arrives (or one that arrived since the last call). */
  nextDownload: () => Promise<{ name: string; bytes: Buffer }>;
}

export interface AppOptions {
  path?: string;
  width?: number;
  height?: number;
  /** Local storage entries set before the page's own script runs, on the first load only. */
  storage?: Record<string, string>;
  /**
   * Poses as the desktop shell: its script bridge is there and refuses every plugin command, as
   * on the desktop. The test then plays the host's part in reporting downloads.
   */
  shell?: boolean;
  /**
   * The page's timers and dates run on Playwright's clock from the first script on: time flows
   * as usual until the test moves it on with `page.clock`.
   */
  clock?: boolean;
}

export async function openApp(browser: Browser, options: AppOptions = {}): Promise<AppSession> {
  const session = await openIsolatedPage(browser, {
    viewport: { width: options.width ?? 1280, height: options.height ?? 850 },
  });
  // A test that fails half way must not leave its page burning or opening beside the next test.
  onTestFinished(() => session.context.close());
  await session.context.addInitScript((entries: Record<string, string>) => {
    const proto = Navigator.prototype as unknown as Record<string, unknown>;
    delete proto.share;
    delete proto.canShare;
    // Seed storage once, so that a reload sees what the application itself wrote.
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }
  }, options.storage ?? {});
  if (options.shell) {
    await session.context.addInitScript(() => {
      (window as unknown as Record<string, unknown>).__VELMORA_BRIDGE__ = {
        invoke: async () => Promise.reject(new Error("plugin command not allowed")),
      };
    });
  }
  if (options.clock) await session.context.clock.install();
  const downloads: Download[] = [];
  let taken = 0;
  session.page.on("download", (download) => downloads.push(download));
  const nextDownload = async () => {
    const deadline = Date.now() + 20_000;
    while (downloads.length <= taken) {
      if (Date.now() > deadline) throw new Error("no download arrived");
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    const download = downloads[taken++];
    const path = await download.path();
    return { name: download.suggestedFilename(), bytes: readFileSync(path) };
  };
  await session.page.goto(baseUrl() + (options.path ?? "/"));
  return { ...session, downloads, nextDownload };
}

/** What the desktop host dispatches into the page when a download has ended. */
export function hostReports(page: Page, detail: object) {
  return page.evaluate((detail) => {
    window.dispatchEvent(new CustomEvent("velmora-download-outcome", { detail }));
  }, detail);
}

/** The download at `taken` in the order they arrived, once it has. */
export async function nextDownloadOf(session: AppSession, taken: number): Promise<Download> {
  await expect.poll(() => session.downloads.length).toBeGreaterThan(taken);
  return session.downloads[taken];
}

/** Nothing left the machine and the page threw nothing; then the context is closed. */
export async function finish(session: IsolatedPage) {
  expect(session.foreignRequests).toEqual([]);
  expect(session.pageErrors).toEqual([]);
  await session.context.close();
}

export const sha256 = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex");

/** Runs a command-line tool over bytes written to a temporary file. */
export function withFile<T>(bytes: Uint8Array, name: string, run: (path: string) => T): T {
  const dir = mkdtempSync(join(tmpdir(), "velmora-app-"));
  try {
    const path = join(dir, name);
    writeFileSync(path, bytes);
    return run(path);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export const tool = (command: string, args: string[]) =>
  execFileSync(command, args, { encoding: "utf8" });

export interface PdfImage {
  page: number;
  width: number;
  height: number;
}

/** `pdfimages -list`: one row per embedded image. */
export function pdfImages(bytes: Uint8Array): PdfImage[] {
  const listing = withFile(bytes, "out.pdf", (path) => tool("pdfimages", ["-list", path]));
  return listing
    .split("\n")
    .slice(2)
    .filter((line) => line.trim() !== "")
    .map((line) => {
      const [page, , , width, height] = line.trim().split(/\s+/);
      return { page: Number(page), width: Number(width), height: Number(height) };
    });
}

/** Page sizes in points, from `pdfinfo -f 1 -l N`. */
export function pdfPageSizes(bytes: Uint8Array): [number, number][] {
  const info = withFile(bytes, "out.pdf", (path) =>
    tool("pdfinfo", ["-f", "1", "-l", "999", path]),
  );
  return [...info.matchAll(/Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/g)].map((m) => [
    Number(m[1]),
    Number(m[2]),
  ]);
}

export interface JpegSegment {
  marker: number;
  /** The segment's payload, without marker and length. */
  payload: Buffer;
}

/** The marker segments of a JPEG up to the start of scan. */
export function jpegSegments(bytes: Buffer): JpegSegment[] {
  if (bytes[0] !== 0xff || bytes[1] !== 0xd8) throw new Error("not a JPEG");
  const segments: JpegSegment[] = [];
  let at = 2;
  while (at + 4 <= bytes.length && bytes[at] === 0xff) {
    const marker = bytes[at + 1];
    const length = bytes.readUInt16BE(at + 2);
    segments.push({ marker, payload: bytes.subarray(at + 4, at + 2 + length) });
    if (marker === 0xda) break;
    at += 2 + length;
  }
  return segments;
}

/** Colours of the displayed page canvas at points given in percent of the page. */
export async function pagePixels(
  page: Page,
  points: [number, number][],
): Promise<[number, number, number][]> {
  return page.evaluate((points) => {
    const canvas = document.querySelector<HTMLCanvasElement>("[data-testid=page-canvas]")!;
    const context = canvas.getContext("2d")!;
    return points.map(([px, py]) => {
      const x = Math.min(canvas.width - 1, Math.floor((canvas.width * px) / 100));
      const y = Math.min(canvas.height - 1, Math.floor((canvas.height * py) / 100));
      const [r, g, b] = context.getImageData(x, y, 1, 1).data;
      return [r, g, b] as [number, number, number];
    });
  }, points);
}

/** Share of dark pixels (every channel below 90) in a rectangle of the page canvas, in percent. */
export async function pageDarkShare(
  page: Page,
  area: { x: number; y: number; w: number; h: number },
): Promise<number> {
  return page.evaluate((area) => {
    const canvas = document.querySelector<HTMLCanvasElement>("[data-testid=page-canvas]")!;
    const context = canvas.getContext("2d")!;
    const x = Math.round((canvas.width * area.x) / 100);
    const y = Math.round((canvas.height * area.y) / 100);
    const w = Math.max(1, Math.round((canvas.width * area.w) / 100));
    const h = Math.max(1, Math.round((canvas.height * area.h) / 100));
    const { data } = context.getImageData(x, y, w, h);
    let dark = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] < 90 && data[i + 1] < 90 && data[i + 2] < 90) dark++;
    }
    return dark / (data.length / 4);
  }, area);
}

/** The studio is open once its page canvas has been painted. */
export async function waitForStudio(page: Page) {
  await page.getByTestId("page-canvas").waitFor();
  await page.waitForFunction(() => {
    const canvas = document.querySelector<HTMLCanvasElement>("[data-testid=page-canvas]");
    return !!canvas && canvas.width > 0;
  });
}

/** Hands a file to the start screen's drop zone as a drop from the desktop would. */
export async function dropFile(page: Page, name: string, type: string, bytes: Uint8Array) {
  const transfer = await page.evaluateHandle(
    ({ name, type, data }) => {
      const transfer = new DataTransfer();
      const raw = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      transfer.items.add(new File([raw], name, { type }));
      return transfer;
    },
    { name, type, data: Buffer.from(bytes).toString("base64") },
  );
  const zone = page.getByTestId("drop-zone");
  await zone.dispatchEvent("dragover", { dataTransfer: transfer });
  await zone.dispatchEvent("drop", { dataTransfer: transfer });
}

/**
 * Presses the Cancel button inside `scope` from the page itself and resolves with the time until
 * `ready` holds and the next frame has been produced with the main thread free again.
 */
export function timeCancel(page: Page, scope: string, ready: string): Promise<number> {
  // Passed as text: the bundler's helpers for named inner functions do not exist in the page.
  return page.evaluate(`new Promise((resolve) => {
    const button = [...document.querySelectorAll(${JSON.stringify(scope + " button")})].find(
      (b) => b.textContent.trim() === "Cancel",
    );
    const pressed = performance.now();
    button.click();
    const check = () => {
      if (!(${ready})) return requestAnimationFrame(check);
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - pressed), 0));
    };
    check();
  })`) as Promise<number>;
}

/**
 * Resolves once the page has produced its next frame (its clock running): what it was told to
 * show, it shows.
 */
export const nextFrame = (page: Page) =>
  page.evaluate(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

/** A pdf.js worker; every other worker the page runs is a page encoder. */
export const isPdfEngineWorker = (worker: Worker) =>
  /\/assets\/pdf\.worker\.min-[^/]+\.mjs$/.test(worker.url());

/**
 * The page encoders running now, while a burn runs: the workers it hands its pages to. A burn that
 * is called off ends them as its writer lets go of them, the last thing it does; `ended()`
 * resolves once each has ended and the page has drawn a frame since, so nothing of that burn is
 * left to show.
 */
export function burnEncoders(page: Page) {
  const encoders = page.workers().filter((worker) => !isPdfEngineWorker(worker));
  const closes = encoders.map(
    (worker) => new Promise<void>((resolve) => worker.once("close", () => resolve())),
  );
  return {
    count: encoders.length,
    ended: () => Promise.all(closes).then(() => nextFrame(page)),
  };
}

export const startScreenReady = `[...document.querySelectorAll("button")].some((b) => b.textContent?.trim() === "Browse Files")`;
export const burnStripGone = `!document.querySelector("[data-testid=burn-progress]")`;
