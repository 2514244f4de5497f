// The burned output of the application looked at as a reader would: the source's words placed by
// poppler, the sanitized PDF drawn by poppler, and how dark each word's place came out.
import type { Browser } from "playwright-core";
import { expect } from "vitest";
import { dropFile, finish, openApp, waitForStudio } from "../appSession";
import { popplerPage, popplerText } from "./poppler";

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Word extends Rect {
  text: string;
}

export interface PageWords {
  width: number;
  height: number;
  words: Word[];
}

/** `pdftotext -bbox`: the words of every page, placed in points on the page as displayed. */
export function wordsOf(bytes: Uint8Array): PageWords[] {
  const html = popplerText(bytes, ["-bbox"]);
  return html
    .split("<page ")
    .slice(1)
    .map((page) => {
      const words = [
        ...page.matchAll(
          /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g,
        ),
      ].map(([, x1, y1, x2, y2, text]) => ({
        text: text.replace(/&amp;/g, "&").replace(/&lt;/g, "<").replace(/&gt;/g, ">"),
        x: Number(x1),
        y: Number(y1),
        w: Number(x2) - Number(x1),
        h: Number(y2) - Number(y1),
      }));
      const [, width, height] = /width="([\d.]+)" height="([\d.]+)"/.exec(page)!.map(Number);
      return { width, height, words };
    });
}

/** The words that spell `phrase`, consecutive in reading order. */
export function phraseWords(words: Word[], phrase: string): Word[] {
  const parts = phrase.split(" ");
  for (let i = 0; i + parts.length <= words.length; i++) {
    if (parts.every((part, k) => words[i + k].text === part))
      return words.slice(i, i + parts.length);
  }
  throw new Error(`"${phrase}" is not on the page: ${words.map((w) => w.text).join(" ")}`);
}

/** A page of the burned PDF as poppler draws it, 2 pixels a point. */
export function renderBurned(bytes: Uint8Array, pageNumber: number) {
  const { width, height, at } = popplerPage(bytes, pageNumber, { dpi: 144 });
  /** Share of dark pixels (every channel below 90) in a rectangle given in points. */
  const darkShare = (rect: Rect) => {
    const [x0, y0] = [Math.floor(rect.x * 2), Math.floor(rect.y * 2)];
    const [x1, y1] = [Math.ceil((rect.x + rect.w) * 2), Math.ceil((rect.y + rect.h) * 2)];
    let dark = 0;
    let all = 0;
    for (let y = Math.max(0, y0); y < Math.min(height, y1); y++) {
      for (let x = Math.max(0, x0); x < Math.min(width, x1); x++) {
        if (at(x, y).every((channel) => channel < 90)) dark++;
        all++;
      }
    }
    return dark / all;
  };
  return { width, height, darkShare };
}

/**
 * Opens the file in the application, redacts every match of the search term when one is given,
 * burns and saves the sanitized PDF.
 */
export async function burnInApp(
  browser: Browser,
  name: string,
  bytes: Uint8Array,
  search?: { term: string; matches: number },
) {
  const session = await openApp(browser);
  const { page } = session;
  await dropFile(page, name, "application/pdf", bytes);
  await waitForStudio(page);
  if (search) {
    await page.locator("#find-redact-input").fill(search.term);
    await page
      .locator("#find-redact-count")
      .getByText(new RegExp(`^${search.matches} matches`))
      .waitFor();
    await page.locator("#find-redact-all").click();
    await page
      .locator("#find-redact-added")
      .getByText(`Added ${search.matches}.`, { exact: false })
      .waitFor();
  }
  const burn = page.getByRole("button", { name: /^Burn \(\d+\)$/ });
  const suggested = Number(/\d+/.exec(await burn.innerText())![0]);
  await burn.click();
  await page.getByRole("button", { name: "Burned ✓" }).waitFor();
  await page.getByRole("button", { name: "Export" }).first().click();
  await page.getByRole("button", { name: "Save to Files" }).click();
  const saved = await session.nextDownload();
  await finish(session);
  return { suggested, bytes: saved.bytes };
}

/** A value counts as covered when all but a sliver at its edges is dark. */
export const COVERED = 0.97;

export function expectCovered(label: string, burned: ReturnType<typeof renderBurned>, rect: Rect) {
  expect(burned.darkShare(rect), label).toBeGreaterThanOrEqual(COVERED);
}

/** Ink of text, not a box over it: some dark pixels, most of them light. */
export function expectInk(label: string, burned: ReturnType<typeof renderBurned>, rect: Rect) {
  const share = burned.darkShare(rect);
  expect(share, label).toBeGreaterThan(0.03);
  expect(share, label).toBeLessThan(0.7);
}

/** The two boxes share some height: words of one line. */
export const sharesLine = (word: Rect, line: Rect) =>
  word.y < line.y + line.h && line.y < word.y + word.h;

/**
 * The words that spell `phrase` on one line, left to right, as near to each other as the line
 * has them: poppler may read a widely spaced value as two columns, with other lines in between.
 */
export function phraseOnLine(words: Word[], phrase: string): Word[] {
  const [head, ...rest] = phrase.split(" ");
  for (const start of words.filter((word) => word.text === head)) {
    const found = [start];
    for (const part of rest) {
      const last = found[found.length - 1];
      const next = words
        .filter((w) => w.text === part && w.x >= last.x + last.w - 0.5 && sharesLine(w, last))
        .sort((a, b) => a.x - b.x)[0];
      if (!next) break;
      found.push(next);
    }
    if (found.length === rest.length + 1) return found;
  }
  throw new Error(`"${phrase}" is not on one line: ${words.map((w) => w.text).join(" ")}`);
}
