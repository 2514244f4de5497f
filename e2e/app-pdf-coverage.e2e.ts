// Burned output looked at as a reader would: every personal value of the source is dark in the
// sanitized PDF as poppler draws it, wherever and however the value was written, while an
// ordinary word beside it still shows its ink.
import { execFileSync } from "node:child_process";
import { PDFDocument, StandardFonts, degrees } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { tool, withFile } from "./appSession";
import { browserForTests } from "./browser";
import { chromiumPdf } from "./pdfFixtures";
import {
  burnInApp as burnWith,
  expectCovered,
  expectInk,
  phraseWords,
  renderBurned,
  wordsOf,
} from "./support/burnedPages";
import { inkShowing, valueInk } from "./support/turnedInk";
import { grayPage } from "./support/valueInk";

const browser = browserForTests();

const burnInApp = (name: string, bytes: Uint8Array, search?: { term: string; matches: number }) =>
  burnWith(browser, name, bytes, search);

// Ten personal values, each after a label and beside an ordinary word in a column of its own.
const VALUES: [string, string][] = [
  ["SSN", "078-05-1120"],
  ["NI number", "AB 12 34 56 C"],
  ["Card", "4111 1111 1111 1111"],
  ["IBAN", "GB82 WEST 1234 5698 7654 32 BIC NWBKGB2L"],
  ["Paid to", "GB29 NWBK 6016 1331 9268 19 is the account"],
  ["Email", "jane.doe@example.org"],
  ["Mobile", "07700 900123"],
  ["Sort Code:", "12-34-56"],
  ["Cell:", "(415) 555-0132"],
  ["Visa ending", "**** 4242"],
];
// The part of each written value that is personal.
const PERSONAL = [
  "078-05-1120",
  "AB 12 34 56 C",
  "4111 1111 1111 1111",
  "GB82 WEST 1234 5698 7654 32",
  "GB29 NWBK 6016 1331 9268 19",
  "jane.doe@example.org",
  "07700 900123",
  "12-34-56",
  "(415) 555-0132",
  "**** 4242",
];

function statementHtml(font: string): string {
  const lines = VALUES.map(
    ([label, value], i) =>
      `<p style="left: 60px; top: ${120 + i * 40}px">${label} ${value}</p>` +
      `<p style="left: 600px; top: ${120 + i * 40}px">Checked</p>`,
  );
  return `<!doctype html><html><head><style>
    body { margin: 0; font-family: ${font}; }
    p { position: absolute; margin: 0; font-size: 15px; white-space: nowrap; }
  </style></head><body><p style="left: 60px; top: 60px">Statement of account</p>
  ${lines.join("")}</body></html>`;
}

function turned(bytes: Uint8Array, degreesClockwise: number): Uint8Array {
  if (degreesClockwise === 0) return bytes;
  return withFile(bytes, "in.pdf", (path) => {
    const out = path.replace(/in\.pdf$/, "out.pdf");
    tool("qpdf", [path, `--rotate=+${degreesClockwise}`, "--", out]);
    return execFileSync("cat", [out]);
  });
}

describe("a statement printed by Chromium", () => {
  const fonts = [
    ["a proportional font", '"DejaVu Sans", sans-serif'],
    ["a monospace font (one text item per word)", '"DejaVu Sans Mono", monospace'],
  ];
  const cases = fonts.flatMap(([fontName, font]) =>
    [0, 90, 180, 270].map((turn) => [fontName, turn, font] as const),
  );

  it.each(cases)("in %s, turned %d°, burns every value dark", async (_name, turn, font) => {
    const source = turned(await chromiumPdf(browser, statementHtml(font)), turn);
    const [{ words }] = wordsOf(source);
    const { suggested, bytes } = await burnInApp("statement.pdf", source);
    expect(suggested).toBe(PERSONAL.length);
    const burned = renderBurned(bytes, 1);
    for (const value of PERSONAL) {
      for (const word of phraseWords(words, value))
        expectCovered(`${value}: ${word.text}`, burned, word);
    }
    const neighbours = words.filter((word) => word.text === "Checked");
    expect(neighbours).toHaveLength(PERSONAL.length);
    for (const word of neighbours) expectInk("Checked", burned, word);
    expectInk("Statement", burned, phraseWords(words, "Statement")[0]);
  });
});

describe("Find & Redact on a turned page", () => {
  it.each([90, 270])("covers every match on a page turned %d°", async (turn) => {
    const source = turned(
      await chromiumPdf(browser, statementHtml('"DejaVu Sans", sans-serif')),
      turn,
    );
    const [{ words }] = wordsOf(source);
    const { bytes } = await burnInApp("statement.pdf", source, { term: "checked", matches: 10 });
    const burned = renderBurned(bytes, 1);
    for (const word of words.filter((w) => w.text === "Checked"))
      expectCovered("Checked", burned, word);
    expectInk("Statement", burned, phraseWords(words, "Statement")[0]);
  });
});

describe("a page with turned text and a filled-in form", () => {
  const SSN_ORIGIN = { x: 150, y: 450 };
  const SSN_TURN = 30;

  /** The page, or with `valueAlone` only the SSN's number, drawn where the page has it. */
  async function turnedTextPdf(valueAlone = false): Promise<Uint8Array> {
    const pdf = await PDFDocument.create();
    const font = await pdf.embedFont(StandardFonts.Helvetica);
    const page = pdf.addPage([612, 792]);
    const turn = (SSN_TURN * Math.PI) / 180;
    if (valueAlone) {
      const along = font.widthOfTextAtSize("SSN ", 14);
      page.drawText("078-05-1120", {
        x: SSN_ORIGIN.x + along * Math.cos(turn),
        y: SSN_ORIGIN.y + along * Math.sin(turn),
        size: 14,
        font,
        rotate: degrees(SSN_TURN),
      });
      return pdf.save();
    }
    page.drawText("Approved by the desk", { x: 60, y: 720, size: 14, font });
    page.drawText("SSN 078-05-1120", { ...SSN_ORIGIN, size: 14, font, rotate: degrees(SSN_TURN) });
    page.drawText("Card 4111 1111 1111 1111", {
      x: 480,
      y: 150,
      size: 14,
      font,
      rotate: degrees(90),
    });
    page.drawText("Filed", { x: 60, y: 100, size: 14, font });
    return pdf.save();
  }

  it("burns the values written at 30° and at 90° dark, and leaves the upright words", async () => {
    const source = await turnedTextPdf();
    const [{ words }] = wordsOf(source);
    const { suggested, bytes } = await burnInApp("turned.pdf", source);
    expect(suggested).toBe(2);
    const burned = renderBurned(bytes, 1);
    // poppler cuts text at 30° into fragments with upright boxes that take in paper beside the
    // glyphs, which a box turned with the line leaves: every ink pixel of the number is dark
    const ink = valueInk(grayPage(source, 1), grayPage(await turnedTextPdf(true), 1));
    expect(ink.length).toBeGreaterThan(500);
    expect(inkShowing(grayPage(bytes, 1), ink), "ink pixels of the SSN showing").toBe(0);
    for (const word of phraseWords(words, "4111 1111 1111 1111")) {
      expectCovered(`card ${word.text}`, burned, word);
    }
    for (const word of phraseWords(words, "Approved by the desk"))
      expectInk(word.text, burned, word);
    expectInk("Filed", burned, phraseWords(words, "Filed")[0]);
  });

  it("burns an SSN typed into a form field, and keeps the page's own words", async () => {
    const pdf = await PDFDocument.create();
    const font = await pdf.embedFont(StandardFonts.Helvetica);
    const page = pdf.addPage([595, 842]);
    page.drawText("Applicant record", { x: 100, y: 700, size: 14, font });
    const field = pdf.getForm().createTextField("applicant.ssn");
    field.setText("078-05-1120");
    field.addToPage(page, { x: 100, y: 600, width: 200, height: 30, borderWidth: 0 });
    const empty = pdf.getForm().createTextField("applicant.notes");
    empty.addToPage(page, { x: 100, y: 500, width: 200, height: 30, borderWidth: 0 });
    const source = await pdf.save();
    const [{ words }] = wordsOf(source);
    const { suggested, bytes } = await burnInApp("form.pdf", source);
    expect(suggested).toBe(1);
    const burned = renderBurned(bytes, 1);
    // the widget, as the page is displayed: 100 pt from the left, 842 − 630 pt from the top
    expectCovered("the field's value", burned, { x: 100, y: 842 - 630, w: 200, h: 30 });
    for (const word of phraseWords(words, "Applicant record")) expectInk(word.text, burned, word);
  });
});
