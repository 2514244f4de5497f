// Boxes over a value's own glyphs, on pages pdf.js really reads: hand-written text operators in
// files made by pdf-lib, read by this engine's text layout, boxed by the page scan, and held
// against the word boxes that poppler finds in the same file.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFDocument, PDFName, StandardFonts } from "pdf-lib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import type { PDFPageProxy } from "pdfjs-dist";
import { detectOnPage } from "../detection/scan";
import { findTextOnPages } from "../detection/find";
import { BOX_PADDING_PCT } from "../detection/geometry";
import { pdfjsPageText } from "./pdfjsEngine";
import type { PdfPage } from "./types";

const WIDTH = 612;
const HEIGHT = 792;

/** One Letter page whose content is `operators`, with Helvetica as /F1 and Courier as /F2. */
async function operatorPdf(operators: string, rotate = 0): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const helvetica = await pdf.embedFont(StandardFonts.Helvetica);
  const courier = await pdf.embedFont(StandardFonts.Courier);
  const page = pdf.addPage([WIDTH, HEIGHT]);
  page.node.setFontDictionary(PDFName.of("F1"), helvetica.ref);
  page.node.setFontDictionary(PDFName.of("F2"), courier.ref);
  page.node.set(PDFName.of("Contents"), pdf.context.register(pdf.context.flateStream(operators)));
  if (rotate) page.node.set(PDFName.of("Rotate"), pdf.context.obj(rotate));
  return pdf.save();
}

let dir: string;
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "velmora-glyphs-"));
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

interface Word {
  text: string;
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** poppler's words of the page, in percent of the page as displayed. */
function popplerWords(bytes: Uint8Array, name: string, turned: boolean): Word[] {
  const file = join(dir, `${name}.pdf`);
  writeFileSync(file, bytes);
  const html = execFileSync("pdftotext", ["-bbox", file, "-"], { encoding: "utf8" });
  const page = /<page width="([\d.]+)" height="([\d.]+)"/.exec(html)!;
  // poppler places the words on the turned page but gives the size before the turn.
  const [w, h] = turned ? [Number(page[2]), Number(page[1])] : [Number(page[1]), Number(page[2])];
  const words: Word[] = [];
  for (const m of html.matchAll(
    /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g,
  )) {
    words.push({
      text: m[5].replace(/&amp;/g, "&"),
      left: (Number(m[1]) / w) * 100,
      top: (Number(m[2]) / h) * 100,
      right: (Number(m[3]) / w) * 100,
      bottom: (Number(m[4]) / h) * 100,
    });
  }
  return words;
}

async function readPage(bytes: Uint8Array) {
  const task = getDocument({ data: bytes.slice(), fontExtraProperties: true, verbosity: 0 });
  const pdf = await task.promise;
  const page = await pdf.getPage(1);
  const layout = await pdfjsPageText(page as unknown as PDFPageProxy);
  await task.destroy();
  return layout;
}

/** How far a box may reach past the glyphs it covers: the slack of the glyph spread and the pad. */
const REACH_PCT = (11 * 0.1 * 1.5 * 100) / WIDTH + BOX_PADDING_PCT + 0.3;

const CASES: {
  name: string;
  operators: string;
  value: string;
  rotate?: number;
  /** The text runs down or up the page as displayed. */
  upright?: false;
}[] = [
  {
    name: "plain proportional text",
    operators: "BT /F1 11 Tf 72 700 Td (Write to jane.doe@example.com before May) Tj ET",
    value: "jane.doe@example.com",
  },
  {
    name: "kerning in a TJ array",
    operators:
      "BT /F1 11 Tf 72 700 Td [(W) 80 (rite to) -250 (jane.doe@example.com) -250 (bef) 30 (ore May)] TJ ET",
    value: "jane.doe@example.com",
  },
  {
    name: "horizontal scaling",
    operators: "BT /F1 11 Tf 130 Tz 72 700 Td (SSN 219-09-9999 on record) Tj ET",
    value: "219-09-9999",
  },
  {
    name: "character spacing",
    operators: "BT /F1 11 Tf 0.6 Tc 72 700 Td (Call 07700 900 123 after six) Tj ET",
    value: "07700 900 123",
  },
  {
    name: "letter-spaced text",
    operators: "BT /F1 11 Tf 1.5 Tc 72 700 Td (The SSN 219-09-9999 is on record) Tj ET",
    value: "219-09-9999",
  },
  {
    name: "a letter-spaced label and number",
    operators: "BT /F1 11 Tf 1.5 Tc 72 700 Td (Mobile: 07700 900 123 today) Tj ET",
    value: "07700 900 123",
  },
  {
    name: "word spacing",
    operators: "BT /F1 11 Tf 3 Tw 72 700 Td (Card 4242 4242 4242 4242 was used) Tj ET",
    value: "4242 4242 4242 4242",
  },
  {
    name: "a monospace font",
    operators: "BT /F2 10 Tf 72 700 Td (Email: jane.doe@example.com today) Tj ET",
    value: "jane.doe@example.com",
  },
  {
    name: "a turned page",
    operators: "BT /F1 11 Tf 72 700 Td (Write to jane.doe@example.com before May) Tj ET",
    value: "jane.doe@example.com",
    rotate: 90,
    upright: false,
  },
  {
    name: "turned text",
    operators: "BT /F1 11 Tf 0 1 -1 0 300 200 Tm (Write to jane.doe@example.com before May) Tj ET",
    value: "jane.doe@example.com",
    upright: false,
  },
];

/** The union of poppler's words that spell `value`, blank-separated. */
function valueExtent(words: Word[], value: string): Word {
  const parts = value.split(" ");
  for (let i = 0; i + parts.length <= words.length; i++) {
    const run = words.slice(i, i + parts.length);
    if (run.every((word, k) => word.text === parts[k])) {
      return {
        text: value,
        left: Math.min(...run.map((w) => w.left)),
        right: Math.max(...run.map((w) => w.right)),
        top: Math.min(...run.map((w) => w.top)),
        bottom: Math.max(...run.map((w) => w.bottom)),
      };
    }
  }
  throw new Error(`poppler found no "${value}"`);
}

describe("a value inside a longer item is boxed over its own glyphs", { timeout: 60_000 }, () => {
  it.each(CASES)("$name", async ({ name, operators, value, rotate, upright }) => {
    const bytes = await operatorPdf(operators, rotate);
    const layout = await readPage(bytes);
    expect(layout.items).toHaveLength(1);
    const turned = upright === false;
    const words = popplerWords(bytes, name.replace(/\W+/g, "-"), rotate === 90);
    const target = valueExtent(words, value);
    const boxes = detectOnPage(layout.items, 1, "blackout");
    const hits = findTextOnPages(
      [{ pageNumber: 1, textItems: layout.items } as unknown as PdfPage],
      value,
    );
    expect(boxes).toHaveLength(1);
    expect(hits).toHaveLength(1);
    // Along the line the box covers both ends of the value and reaches past them by no more
    // than the slack of the glyph spread and the padding: the next words keep their ink.
    const reach = turned ? (REACH_PCT * WIDTH) / (rotate === 90 ? WIDTH : HEIGHT) : REACH_PCT;
    for (const rect of [boxes[0].bbox, hits[0].bbox]) {
      const [from, to] = turned ? [rect.y, rect.y + rect.h] : [rect.x, rect.x + rect.w];
      const [low, high] = turned ? [target.top, target.bottom] : [target.left, target.right];
      expect(from).toBeLessThanOrEqual(low + 0.05);
      expect(to).toBeGreaterThanOrEqual(high - 0.05);
      expect(low - from).toBeLessThan(reach);
      expect(to - high).toBeLessThan(reach);
    }
  });
});

it("gives each of several values in one item its own box", { timeout: 60_000 }, async () => {
  const bytes = await operatorPdf(
    "BT /F1 10 Tf 40 700 Td (Mail jane.doe@example.com, SSN 219-09-9999, card 4242 4242 4242 4242 ok) Tj ET",
  );
  const layout = await readPage(bytes);
  expect(layout.items).toHaveLength(1);
  const words = popplerWords(bytes, "several", false);
  const boxes = detectOnPage(layout.items, 1, "blackout");
  expect(boxes.map((box) => box.type)).toEqual(["email", "ssn", "credit_card"]);
  const values = [
    valueExtent(words, "jane.doe@example.com,"),
    valueExtent(words, "219-09-9999,"),
    valueExtent(words, "4242 4242 4242 4242"),
  ];
  boxes.forEach((box, i) => {
    expect(box.bbox.x).toBeLessThan(values[i].left);
    expect(box.bbox.x + box.bbox.w).toBeGreaterThan(values[i].right - 1);
    expect(box.bbox.x + box.bbox.w).toBeLessThan(values[i].right + REACH_PCT);
  });
});
