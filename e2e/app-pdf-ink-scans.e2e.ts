// No ink of a value shows on scans whose text layer Tesseract's own renderer wrote (its words can
// end several points before the scanned glyphs do), nor on a statement whose header band is dark
// with white text, and the words beside each value keep theirs. The measure is the printed ink:
// every pixel of it in the value's band, 3 pt past each end of the value as it was printed, must
// be dark in the burned copy; a word beside it keeps its ink when no box came over its place.
import { describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import { burnInApp, phraseOnLine, wordsOf, type Rect, type Word } from "./support/burnedPages";
import type { PopplerRaster } from "./support/poppler";
import { tesseractScan, type Scan } from "./support/scanProducers";
import { grayPage, inkLeft } from "./support/valueInk";
import { weasyprintPdf } from "./support/producers";

const browser = browserForTests();

const STATEMENT = `<!doctype html><html><head><meta charset="utf-8"><style>
  @page { size: A4; margin: 0 }
  body { margin: 72px; font: 12pt "DejaVu Sans", sans-serif; }
  p { margin: 0 0 12pt; }
</style></head><body>
  <p>Northgate Bank statement of account, May 2024</p>
  <p>Account Number 67225067 held since 2019</p>
  <p>Sort Code 40-47-84 at the Leeds branch</p>
  <p>SSN 219-09-9994 on file</p>
  <p>Card 4111 1111 1111 1111 expires soon</p>
  <p>Email jane.doe@example.com or write to us</p>
  <p>03 May Grocery Market 42.18</p>
  <p>07 May Rail Travel 18.50</p>
</body></html>`;

const STATEMENT_VALUES = [
  "67225067",
  "40-47-84",
  "219-09-9994",
  "4111 1111 1111 1111",
  "jane.doe@example.com",
];

// A dark header band whose white text holds the values, a heading just above it.
const BANDED = `<!doctype html><html><head><meta charset="utf-8"><style>
  @page { size: A4; margin: 0 }
  body { margin: 72px; font: 10pt "DejaVu Sans", sans-serif; }
  h1 { font-size: 14pt; margin: 0 0 1pt; }
  .band { background: #333; color: #fff; font-size: 9pt; padding: 2pt 6pt; }
  .band span { margin-right: 14pt; }
  p { margin: 12pt 0 0; }
</style></head><body>
  <h1>Statement of account</h1>
  <div class="band"><span>Sort Code 40-47-84</span><span>Account Number 57193864</span><span>Mobile 07700 900123</span></div>
  <p>Your balance on 31 May was 3,004.27 and no payment is due.</p>
</body></html>`;

/** A word is blacked when this share of its place came out as a box. */
const BLACKED = 0.2;
/** Of the page's other words, the share that may come out blacked. */
const BLACKED_AT_MOST = 0.02;
/** A box is painted black: darker than this on the burned page. */
const BOX = 25;
/** Lighter than this on the source is paper, a band or a light glyph: anything a box hides. */
const NOT_BLACK = 40;

/**
 * Share of the place of `rect` (points, 2 pixels a point) that the burn painted black: of its
 * pixels that were not black on the source, those that are now. Dark words on paper and light
 * words on a dark band alike.
 */
function blackedShare(source: PopplerRaster, burned: PopplerRaster, rect: Rect): number {
  const [x0, y0] = [Math.max(0, Math.floor(rect.x * 2)), Math.max(0, Math.floor(rect.y * 2))];
  const x1 = Math.min(source.width, Math.ceil((rect.x + rect.w) * 2));
  const y1 = Math.min(source.height, Math.ceil((rect.y + rect.h) * 2));
  let blacked = 0;
  let all = 0;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const i = y * source.width + x;
      if (source.pixels[i] < NOT_BLACK) continue;
      all++;
      if (burned.pixels[i] < BOX) blacked++;
    }
  }
  return all === 0 ? 0 : blacked / all;
}

interface Case {
  name: string;
  make: () => Scan | Promise<Scan>;
  values: string[];
  /** Words that must keep every bit of their ink. */
  kept: string[];
  ink?: "dark" | "light";
}

const CASES: Case[] = [
  {
    name: "Tesseract over a 200 dpi noisy scan",
    make: () => tesseractScan(STATEMENT),
    values: STATEMENT_VALUES,
    kept: ["held", "at", "on", "expires", "or"],
  },
  {
    name: "Tesseract over a photographed page, perspective and uneven light",
    make: () =>
      tesseractScan(STATEMENT, {
        corners: [
          [10, 6],
          [-14, 12],
          [-4, -12],
          [4, -3],
        ],
        light: 0.65,
      }),
    values: STATEMENT_VALUES,
    kept: ["held", "at", "on", "expires", "or"],
  },
  {
    name: "WeasyPrint statement with white values on a dark header band",
    make: async () => {
      const pdf = await weasyprintPdf(BANDED);
      return { pdf, printedWords: wordsOf(pdf)[0].words };
    },
    values: ["40-47-84", "57193864", "07700 900123"],
    kept: ["Statement", "of", "account", "Sort", "Code", "Account", "Number", "Mobile"],
    ink: "light",
  },
];

// Each case makes its file (OCR a few seconds), starts an application session, burns and renders:
// a minute on a busy machine, five times that.
const CASE_TIMEOUT = 300_000;

describe("the ink of every value on scans and shaded rows", { timeout: CASE_TIMEOUT }, () => {
  it.each(CASES)(
    "$name: no ink of a value shows, the words beside it keep theirs",
    async ({ make, values, kept, ink = "dark", name }) => {
      const { pdf, printedWords: words } = await make();
      const valueWords = values.map((value) => phraseOnLine(words, value));
      const { suggested, bytes } = await burnInApp(browser, "document.pdf", pdf);
      const [source, burned] = [grayPage(pdf, 1), grayPage(bytes, 1)];

      const showing = values.map((value, i) => {
        const left = inkLeft(source, burned, words, valueWords[i], ink);
        console.log(`${name}: ${value}: ${left.showing} of ${left.ink} ink pixels showing`);
        expect(left.ink, `${value} has ink to measure`).toBeGreaterThan(0);
        return `${value}: ${left.showing}`;
      });
      expect(showing).toEqual(values.map((value) => `${value}: 0`));

      const personal = new Set<Word>(valueWords.flat());
      const others = words.filter((word) => !personal.has(word) && word.text.length >= 2);
      const blacked = others.filter((word) => blackedShare(source, burned, word) > BLACKED);
      const share = blacked.length / others.length;
      console.log(
        `${name}: ${suggested} boxes; other words blacked ${blacked.length} of ${others.length} ` +
          `(${(100 * share).toFixed(1)} %): ${blacked.map((word) => word.text).join(" ") || "none"}`,
      );
      expect(blacked.filter((word) => kept.includes(word.text)).map((word) => word.text)).toEqual(
        [],
      );
      expect(share).toBeLessThanOrEqual(BLACKED_AT_MOST);
    },
  );
});
