// A scan with an OCR text layer: the page is a picture of the text, and over it lies invisible
// text whose words end a few points before the scanned ink does, as Tesseract's do. The boxes
// made from that text would leave the last glyph of a value showing; burned through the
// application, every ink pixel of each value is dark and the words beside it keep their ink.
import { execFileSync } from "node:child_process";
import { PDFDocument, PDFName, StandardFonts, type PDFFont } from "pdf-lib";
import { afterAll, describe, expect, it } from "vitest";
import { dropFile, finish, openApp, waitForStudio, withFile } from "./appSession";
import { browserForTests } from "./browser";
import { burnInApp } from "./support/burnedPages";
import { popplerPage, type PopplerRaster } from "./support/poppler";

const browser = browserForTests();

const SIZE = 12;
/** Points by which each invisible word ends before its ink. */
const SHORT = 4;
const PAGE = { width: 612, height: 792 };

const LINES = [
  { baseline: 700, words: ["The", "customer", "SSN", "219-09-9999", "is", "on", "record"] },
  { baseline: 660, words: ["Write", "to", "jane.doe@example.com", "before", "noon"] },
];
const VALUES = ["219-09-9999", "jane.doe@example.com"];

interface PlacedWord {
  text: string;
  x: number;
  baseline: number;
  width: number;
}

function place(font: PDFFont): PlacedWord[] {
  const space = font.widthOfTextAtSize(" ", SIZE);
  return LINES.flatMap(({ baseline, words }) => {
    let x = 72;
    return words.map((text) => {
      const width = font.widthOfTextAtSize(text, SIZE);
      const word = { text, x, baseline, width };
      x += width + space;
      return word;
    });
  });
}

/** The scan: the words drawn by a PDF, rasterised by poppler at 300 dpi, as a grey picture. */
async function scannedPage(): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const page = pdf.addPage([PAGE.width, PAGE.height]);
  for (const word of place(font)) {
    page.drawText(word.text, { x: word.x, y: word.baseline, size: SIZE, font });
  }
  const drawn = await pdf.save();
  return withFile(drawn, "drawn.pdf", (path) =>
    execFileSync("pdftoppm", ["-r", "300", "-gray", "-png", "-singlefile", path]),
  );
}

/** The scan with its invisible text layer: each word at its ink's start, squeezed `SHORT` short. */
async function ocrPdf(): Promise<{ bytes: Uint8Array; words: PlacedWord[] }> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const image = await pdf.embedPng(await scannedPage());
  const page = pdf.addPage([PAGE.width, PAGE.height]);
  page.node.setFontDictionary(PDFName.of("F1"), font.ref);
  const picture = page.node.newXObject("Scan", image.ref);
  const words = place(font);
  const text = words.map(({ text, x, baseline, width }) => {
    const squeeze = (100 * (width - SHORT)) / width;
    return `BT /F1 ${SIZE} Tf 3 Tr ${squeeze.toFixed(3)} Tz 1 0 0 1 ${x.toFixed(3)} ${baseline} Tm (${text}) Tj ET`;
  });
  const operators = [`q ${PAGE.width} 0 0 ${PAGE.height} 0 0 cm ${picture} Do Q`, ...text].join(
    "\n",
  );
  page.node.set(PDFName.of("Contents"), pdf.context.register(pdf.context.flateStream(operators)));
  return { bytes: await pdf.save(), words };
}

/**
 * A word's band in pixels at 144 dpi, ascender to descender: a value's reaches a point either
 * side of its advance, where a glyph's ink may stick out; a neighbour's stays within its own.
 */
function band(word: PlacedWord) {
  const top = PAGE.height - (word.baseline + SIZE);
  const bottom = PAGE.height - (word.baseline - 0.3 * SIZE);
  const margin = VALUES.includes(word.text) ? 1 : 0;
  return {
    x0: Math.floor((word.x - margin) * 2),
    x1: Math.ceil((word.x + word.width + margin) * 2),
    y0: Math.floor(top * 2),
    y1: Math.ceil(bottom * 2),
  };
}

const INK = 128;
const DARK = 90;
const PAPER = 200;

/**
 * The word's band in the source and the burned copy: the source's ink that is not dark in the
 * copy, how much of it came out as light as paper, and the share of the band's paper blackened.
 */
function compare(source: PopplerRaster, burned: PopplerRaster, word: PlacedWord) {
  const { x0, x1, y0, y1 } = band(word);
  const showing: string[] = [];
  let ink = 0;
  let paperBlacked = 0;
  let faded = 0;
  let pixels = 0;
  for (let y = y0; y < y1; y++) {
    for (let x = x0; x < x1; x++) {
      const [was] = source.at(x, y);
      const [now] = burned.at(x, y);
      pixels++;
      if (was < INK) {
        ink++;
        if (now >= DARK) showing.push(`(${x}, ${y}) ${was} → ${now}`);
        if (now >= PAPER) faded++;
      }
      if (was >= PAPER && now < DARK) paperBlacked++;
    }
  }
  return { ink, showing, faded, paperBlackedShare: paperBlacked / pixels };
}

describe("an OCR'd scan whose text layer is shorter than its ink", () => {
  afterAll(() => browser.close());

  it("burns every ink pixel of each value dark, and the words beside them keep their ink", async () => {
    const { bytes, words } = await ocrPdf();
    const { suggested, bytes: output } = await burnInApp(browser, "ocr-scan.pdf", bytes);
    expect(suggested).toBe(VALUES.length);
    const source = popplerPage(bytes, 1, { dpi: 144, gray: true });
    const burned = popplerPage(output, 1, { dpi: 144, gray: true });
    const seen = words.map((word) => ({ word: word.text, ...compare(source, burned, word) }));
    for (const { word, ink } of seen)
      expect(ink, `${word} has ink in the source`).toBeGreaterThan(20);
    expect(
      seen.filter(({ word }) => VALUES.includes(word)).map(({ word, showing }) => [word, showing]),
    ).toEqual(VALUES.map((value) => [value, []]));
    // The words around the values are not painted over: their paper stays light, their ink dark.
    for (const { word, paperBlackedShare, faded, ink } of seen) {
      if (VALUES.includes(word)) continue;
      expect(paperBlackedShare, `${word} is not painted over`).toBeLessThan(0.02);
      expect(faded / ink, `${word} keeps its ink`).toBeLessThan(0.05);
    }
  });

  it("shows the value's box grown over its last glyph in the studio, with no undo step", async () => {
    const { bytes, words } = await ocrPdf();
    const source = popplerPage(bytes, 1, { dpi: 144, gray: true });
    const ssn = words.find((word) => word.text === VALUES[0])!;
    const { x0, x1, y0, y1 } = band(ssn);
    let inkEnd = 0;
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) if (source.at(x, y)[0] < INK) inkEnd = Math.max(inkEnd, x + 1);
    }
    const inkEndPercent = (inkEnd / source.width) * 100;

    const session = await openApp(browser);
    const { page } = session;
    try {
      await dropFile(page, "ocr-scan.pdf", "application/pdf", bytes);
      await waitForStudio(page);
      const rightEdge = () =>
        page.evaluate(
          (centre) => {
            const frame = document.querySelector("[data-testid=page]")!.getBoundingClientRect();
            const boxes = [...document.querySelectorAll("[data-box-id]")].map((element) =>
              element.getBoundingClientRect(),
            );
            const box = boxes.find(
              (rect) =>
                rect.left <= frame.left + (centre.x / 100) * frame.width &&
                rect.right >= frame.left + (centre.x / 100) * frame.width &&
                rect.top <= frame.top + (centre.y / 100) * frame.height &&
                rect.bottom >= frame.top + (centre.y / 100) * frame.height,
            );
            return box ? ((box.right - frame.left) / frame.width) * 100 : null;
          },
          {
            x: ((ssn.x + ssn.width / 2) / PAGE.width) * 100,
            y: ((PAGE.height - ssn.baseline - SIZE / 3) / PAGE.height) * 100,
          },
        );
      // The text layer alone ends the box more than a point short of the ink; the grown box
      // reaches the ink's end, give or take a pixel of the two drawings: the studio grows over
      // its own canvas, drawn at the page's size on screen, so a pixel there may be more than
      // a point of the page.
      const canvasPixelPercent = await page.evaluate(
        () => 100 / document.querySelector<HTMLCanvasElement>("[data-testid=page-canvas]")!.width,
      );
      const slack = Math.max(0.1, 1.5 * canvasPixelPercent);
      await expect
        .poll(rightEdge, { timeout: 10_000 })
        .toBeGreaterThanOrEqual(inkEndPercent - slack);
      expect(await page.getByRole("button", { name: "Undo" }).isDisabled()).toBe(true);
    } finally {
      await finish(session);
    }
  });
});
