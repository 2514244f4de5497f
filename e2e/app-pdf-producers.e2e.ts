// PDFs from the producers people send: groff, a PostScript distiller, Chromium's print, a Python
// report library and hand-written operators. Each shows a way of writing text that hid a value
// or blacked the words around it: a value in the middle of a line written as one text item,
// letter-spaced and word-spaced text, justified lines. Burned through the application, every
// value is dark and the other words of its line keep their ink.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { PDFDocument, PDFName, PDFString, StandardFonts } from "pdf-lib";
import { afterAll, describe, expect, it } from "vitest";
import { withFile } from "./appSession";
import { browserForTests } from "./browser";
import { chromiumPdf } from "./pdfFixtures";
import {
  burnInApp,
  expectCovered,
  phraseWords,
  renderBurned,
  wordsOf,
  type Word,
} from "./support/burnedPages";

const browser = browserForTests();

/** Runs a producer in a scratch folder: `run` writes `out.pdf` there from `source`. */
function produce(source: string, sourceName: string, run: (dir: string) => void): Uint8Array {
  return withFile(new TextEncoder().encode(source), sourceName, (path) => {
    const dir = path.slice(0, path.lastIndexOf("/"));
    run(dir);
    return readFileSync(`${dir}/out.pdf`);
  });
}

const groffPdf = (ms: string) =>
  withFile(new TextEncoder().encode(ms), "in.ms", (path) =>
    execFileSync("groff", ["-ms", "-Tpdf", path]),
  );

const distilledPdf = (ps: string) =>
  produce(ps, "in.ps", (dir) => execFileSync("ps2pdf", [`${dir}/in.ps`, `${dir}/out.pdf`]));

const reportlabPdf = (script: string) =>
  produce(script, "in.py", (dir) =>
    execFileSync("/usr/bin/python3", [`${dir}/in.py`], { cwd: dir }),
  );

/** One Letter page of hand-written text operators, Helvetica as /F1. */
async function operatorPdf(operators: string): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const page = pdf.addPage([612, 792]);
  page.node.setFontDictionary(PDFName.of("F1"), font.ref);
  page.node.set(PDFName.of("Contents"), pdf.context.register(pdf.context.flateStream(operators)));
  return pdf.save();
}

interface Producer {
  name: string;
  make: () => Promise<Uint8Array> | Uint8Array;
  /** The personal values, as poppler spells them (blank-separated words). */
  values: string[];
}

const PRODUCERS: Producer[] = [
  {
    name: "groff, whole lines as one item",
    make: () =>
      groffPdf(
        ".LP\nPlease write to jane.doe@example.com about the account, or call the\n" +
          "office. The customer SSN 219-09-9999 is on record and the card\n" +
          "4242 4242 4242 4242 was used for the payment of the invoice today.\n",
      ),
    values: ["jane.doe@example.com", "219-09-9999", "4242 4242 4242 4242"],
  },
  {
    name: "a PostScript distiller, letter-spaced with ashow",
    make: () =>
      distilledPdf(
        "%!PS\n/Helvetica findfont 11 scalefont setfont\n" +
          "72 700 moveto 1.5 0 (The SSN 219-09-9999 is on record) ashow\n" +
          "72 680 moveto 1.5 0 (Mobile: 07700 900 123 after six) ashow\n" +
          "72 660 moveto (Contact jane.doe@example.com or the office today) show\nshowpage\n",
      ),
    values: ["219-09-9999", "07700 900 123", "jane.doe@example.com"],
  },
  {
    name: "Chromium, letter-spaced and justified",
    make: () =>
      chromiumPdf(
        browser,
        `<!doctype html><html><head><style>
          body { margin: 60px; font: 13px "DejaVu Sans", sans-serif; }
          p { margin: 0 0 16px; }
        </style></head><body>
        <p style="letter-spacing: 0.2em">The SSN 219-09-9999 is on record</p>
        <p style="letter-spacing: 0.15em">Mobile: 07700 900 123 after six</p>
        <p>Our reference for you is jane.doe@example.com in the ledger today</p>
        <p style="width: 260px; text-align: justify">Please send the signed copy
        to the desk at jane.roe@example.org before the end of the month so that we can
        close the file on time.</p>
        </body></html>`,
      ),
    values: ["219-09-9999", "07700 900 123", "jane.doe@example.com", "jane.roe@example.org"],
  },
  {
    name: "Chromium, values broken at line ends",
    make: () =>
      chromiumPdf(
        browser,
        `<!doctype html><html><head><style>
          body { margin: 60px; font: 13px "DejaVu Sans", sans-serif; }
        </style></head><body>
        <p style="width: 205px">Our customer number is 219-09-9999 as agreed</p>
        <p style="width: 230px">Please pay into GB82 WEST 1234 5698 7654 32 by Friday</p>
        </body></html>`,
      ),
    // poppler's words: the SSN in two pieces, the IBAN over two lines
    values: ["219-", "09-9999", "GB82 WEST 1234", "5698 7654 32"],
  },
  {
    name: "a Python report library, character and word spacing",
    make: () =>
      reportlabPdf(
        [
          "from reportlab.pdfgen import canvas",
          'c = canvas.Canvas("out.pdf")',
          "t = c.beginText(72, 760)",
          't.setFont("Helvetica", 11)',
          't.textLine("Please write to jane.doe@example.com about the account today.")',
          "t.setCharSpace(1.4)",
          't.textLine("The SSN 219-09-9999 is on record")',
          "t.setCharSpace(0)",
          "t.setWordSpace(6)",
          't.textLine("Pay the card 4242 4242 4242 4242 for the order now")',
          "c.drawText(t)",
          "c.save()",
        ].join("\n"),
      ),
    values: ["jane.doe@example.com", "219-09-9999", "4242 4242 4242 4242"],
  },
  {
    name: "hand-written operators: TJ kerning, Tz, Tc and Tw",
    make: () =>
      operatorPdf(
        [
          "BT /F1 11 Tf 72 700 Td [(W) 80 (rite to) -250 (jane.doe@example.com) -250 (bef) 30 (ore May)] TJ ET",
          "BT /F1 11 Tf 130 Tz 72 680 Td (The SSN 219-09-9999 is on record) Tj ET",
          "BT /F1 11 Tf 0.6 Tc 72 660 Td (Call 07700 900 123 after six) Tj ET",
          "BT /F1 11 Tf 3 Tw 72 640 Td (Card 4242 4242 4242 4242 was used) Tj ET",
        ].join("\n"),
      ),
    values: ["jane.doe@example.com", "219-09-9999", "07700 900 123", "4242 4242 4242 4242"],
  },
];

/** A word counts as blacked when most of its place is dark. */
const BLACKED = 0.5;

const overlapsLine = (word: Word, line: Word) =>
  word.y < line.y + line.h && line.y < word.y + word.h;

// Each case starts an application session, burns and renders: a few minutes on a busy machine.
const CASE_TIMEOUT = 180_000;

describe("PDFs from ordinary producers", { timeout: CASE_TIMEOUT }, () => {
  const totals = { values: 0, covered: 0, words: 0, blacked: 0 };
  afterAll(() => {
    console.log(
      `values covered ${totals.covered} of ${totals.values}; ` +
        `ordinary words on their lines blacked ${totals.blacked} of ${totals.words}`,
    );
  });

  it.each(PRODUCERS)(
    "$name: every value dark, the other words keep their ink",
    async (producer) => {
      const source = await producer.make();
      const [{ words }] = wordsOf(source);
      const { bytes } = await burnInApp(browser, "letter.pdf", source);
      const burned = renderBurned(bytes, 1);
      const personal = new Set<Word>();
      for (const value of producer.values) {
        const parts = phraseWords(words, value);
        for (const word of parts) {
          personal.add(word);
          expectCovered(`${producer.name}: ${value}: ${word.text}`, burned, word);
        }
      }
      totals.values += producer.values.length;
      totals.covered += producer.values.length;
      // The other words of every line that holds a value; punctuation alone has too little ink.
      const lines = [...personal];
      const others = words.filter(
        (word) =>
          !personal.has(word) && word.text.length >= 2 && lines.some((v) => overlapsLine(word, v)),
      );
      const blacked = others.filter((word) => burned.darkShare(word) >= BLACKED);
      totals.words += others.length;
      totals.blacked += blacked.length;
      console.log(
        `${producer.name}: ${others.length} other words on the values' lines, ` +
          `blacked: ${blacked.map((w) => w.text).join(" ") || "none"}`,
      );
      expect(blacked.length, blacked.map((w) => w.text).join(" ")).toBeLessThanOrEqual(
        Math.floor(others.length * 0.05),
      );
    },
  );
});

describe("a comment box on the page", { timeout: CASE_TIMEOUT }, () => {
  it("burns the e-mail address a FreeText comment shows, and keeps the page's words", async () => {
    const pdf = await PDFDocument.create();
    const font = await pdf.embedFont(StandardFonts.Helvetica);
    const page = pdf.addPage([612, 792]);
    page.drawText("Minutes of the meeting", { x: 72, y: 720, size: 14, font });
    const rect = [300, 600, 520, 630];
    const appearance = pdf.context.flateStream(
      "BT /F1 12 Tf 4 10 Td (Reply to jane.doe@example.com) Tj ET",
      {
        Type: "XObject",
        Subtype: "Form",
        BBox: [0, 0, 220, 30],
        Resources: { Font: { F1: font.ref } },
      },
    );
    const comment = pdf.context.obj({
      Type: "Annot",
      Subtype: "FreeText",
      Rect: rect,
      Contents: PDFString.of("Reply to jane.doe@example.com"),
      DA: PDFString.of("/Helv 12 Tf 0 g"),
      F: 4,
      AP: { N: pdf.context.register(appearance) },
    });
    page.node.set(PDFName.of("Annots"), pdf.context.obj([pdf.context.register(comment)]));
    const source = await pdf.save();
    const [{ words }] = wordsOf(source);
    const { suggested, bytes } = await burnInApp(browser, "minutes.pdf", source);
    expect(suggested).toBe(1);
    const burned = renderBurned(bytes, 1);
    // The comment's rectangle as the page is displayed: no finer place is known for its text.
    expectCovered("the comment", burned, { x: 300, y: 792 - 630, w: 220, h: 30 });
    for (const word of phraseWords(words, "Minutes of the meeting")) {
      expect(burned.darkShare(word), word.text).toBeLessThan(BLACKED);
    }
  });
});
