// The ink of every value is gone from the burned copy, on files from the producers people send:
// a scanned statement with an OCR text layer (straight and slightly turned), WeasyPrint and
// wkhtmltopdf invoices, LaTeX with bitmap fonts, mutool and hand-written operators that stretch
// and space the text. A box that covers the value's text item but not where its glyphs are drawn
// leaves digits readable beside it; so the measure is the source's own ink, pixel by pixel, in
// the band where the value is printed, and every pixel of it must be dark in the burned copy.
// The other words of the page keep theirs.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import {
  burnInApp,
  phraseOnLine,
  renderBurned,
  wordsOf,
  type Rect,
  type Word,
} from "./support/burnedPages";
import { cropPng, grayPage, inkLeft } from "./support/valueInk";
import {
  fontsOf,
  latexPdf,
  mutoolPdf,
  operatorPdf,
  scannedPdf,
  weasyprintPdf,
  wkhtmltopdfPdf,
} from "./support/producers";

const browser = browserForTests();

// Where to keep each source, its burned copy, its fonts and a picture of every value that shows,
// for a developer chasing one; nothing is kept unless it is set.
const KEEP = process.env.VELMORA_INK_KEEP;

const STATEMENT = `<!doctype html><html><head><meta charset="utf-8"><style>
  @page { size: A4; margin: 0 }
  body { margin: 72px; font: 12pt "DejaVu Sans", sans-serif; }
  p { margin: 0 0 12pt; }
</style></head><body>
  <p>Northgate Bank statement of account, May 2024</p>
  <p>Jane Doe, 12 Elm Row, Leeds</p>
  <p>Account Number 73104482</p>
  <p>Sort Code 09-01-28</p>
  <p>SSN 219-09-9999</p>
  <p>Email jane.doe@example.com</p>
  <p>Card 4242 4242 4242 4242</p>
  <p>03 May Grocery Market 42.18</p>
  <p>07 May Rail Travel 18.50</p>
  <p>12 May Salary Payment 2,310.00</p>
  <p>Closing balance 3,004.27</p>
</body></html>`;

const INVOICE = `<!doctype html><html><head><meta charset="utf-8"><style>
  body { margin: 60px; font: 12pt "DejaVu Sans", sans-serif; }
  td { border: 1px solid #888; padding: 4px 10px; }
</style></head><body>
  <h2>Invoice 2024-117</h2>
  <p>Thank you for your order of garden tools.</p>
  <table>
    <tr><td>Sort code</td><td>30-96-48</td></tr>
    <tr><td>Account no.</td><td>21735562</td></tr>
    <tr><td>Amount due</td><td>148.20 GBP</td></tr>
    <tr><td>Due date</td><td>30 June 2024</td></tr>
  </table>
  <p>Please quote the invoice number with your payment.</p>
</body></html>`;

const LETTER = String.raw`\documentclass[12pt]{article}
\pagestyle{empty}
\begin{document}
Dear Ms Doe, thank you for your letter of the fourth of May.

National Insurance number AE 83 27 16 D

Please pay into GB29 NWBK 6016 1331 9268 19 by the end of the month.

Write to jane.doe@example.com with any questions.

\begin{tabular}{ll}
Routing No. & 021000021 \\
Branch & Main Street \\
\end{tabular}

With kind regards from the accounts office.
\end{document}
`;

const STATEMENT_VALUES = [
  "73104482",
  "09-01-28",
  "219-09-9999",
  "jane.doe@example.com",
  "4242 4242 4242 4242",
];

interface Producer {
  name: string;
  make: () => Promise<Uint8Array> | Uint8Array;
  /** The personal values, as poppler spells them (blank-separated words). */
  values: string[];
}

const PRODUCERS: Producer[] = [
  {
    name: "scanned statement, OCR text",
    make: () => scannedPdf(STATEMENT),
    values: STATEMENT_VALUES,
  },
  {
    name: "scanned statement turned 1.6°, OCR text",
    make: () => scannedPdf(STATEMENT, 1.6),
    values: STATEMENT_VALUES,
  },
  {
    name: "WeasyPrint invoice table",
    make: () => weasyprintPdf(INVOICE),
    values: ["30-96-48", "21735562"],
  },
  {
    name: "wkhtmltopdf invoice table",
    make: () => wkhtmltopdfPdf(INVOICE),
    values: ["30-96-48", "21735562"],
  },
  {
    name: "LaTeX and dvips, bitmap Type 3 fonts",
    make: () => latexPdf(LETTER),
    values: ["AE 83 27 16 D", "GB29 NWBK 6016 1331 9268 19", "jane.doe@example.com", "021000021"],
  },
  {
    name: "mutool, a card number stretched by Tz after its label",
    make: () =>
      mutoolPdf(
        [
          "%%MediaBox 0 0 612 792",
          "%%Font F1 Helvetica",
          "BT /F1 11 Tf 72 720 Td (Payment record for May) Tj ET",
          "BT /F1 11 Tf 72 700 Td (Card ) Tj 125 Tz (4242 4242 4242 4242) Tj 100 Tz ( charged on the fifth) Tj ET",
          "BT /F1 11 Tf 72 680 Td (The order was sent the next morning.) Tj ET",
        ].join("\n"),
      ),
    values: ["4242 4242 4242 4242"],
  },
  {
    name: "hand-written operators, digits and groups spaced by TJ",
    make: () =>
      operatorPdf(
        [
          "BT /F1 11 Tf 72 720 Td (Contact details for the new account) Tj ET",
          "BT /F1 11 Tf 72 700 Td [(Mobile ) (0) -250 (7) -250 (7) -250 (0) -250 (0) -250 ( ) (9) -250 (0) -250 (0) -250 (1) -250 (2) -250 (3) -250 ( after six)] TJ ET",
          "BT /F1 11 Tf 72 680 Td [(IBAN ) (GB29) -2000 (NWBK) -2000 (6016) -2000 (1331) -2000 (9268) -2000 (19) ( for the rent)] TJ ET",
          "BT /F1 11 Tf 72 660 Td (Please keep this letter with your papers.) Tj ET",
        ].join("\n"),
      ),
    values: ["0 7 7 0 0 9 0 0 1 2 3", "GB29 NWBK 6016 1331 9268 19"],
  },
];

/** A word counts as blacked when most of its place is dark. */
const BLACKED = 0.5;
/** Of the page's other words, the share that may come out blacked. */
const BLACKED_AT_MOST = 0.02;

const slug = (text: string) => text.replace(/[^A-Za-z0-9]+/g, "-").replace(/^-|-$/g, "");
const points = (rect: Rect | null) =>
  rect
    ? `x ${rect.x.toFixed(1)}–${(rect.x + rect.w).toFixed(1)}, y ${rect.y.toFixed(1)}–${(rect.y + rect.h).toFixed(1)}`
    : "none";

// Each case makes its file, starts an application session, burns and renders. A scan, made and
// read by OCR, took a minute on a busy machine: five times that.
const CASE_TIMEOUT = 300_000;

describe(
  "the ink of every value, on files from ordinary producers",
  { timeout: CASE_TIMEOUT },
  () => {
    const totals = { values: 0, covered: 0, showing: 0 };
    const shares: string[] = [];
    afterAll(() => {
      console.log(
        `values covered ${totals.covered} of ${totals.values}; ink pixels showing ${totals.showing}; ` +
          `other words blacked: ${shares.join("; ")}`,
      );
    });

    it.each(PRODUCERS)(
      "$name: no ink of a value shows, the other words keep theirs",
      async (producer) => {
        const source = await producer.make();
        const [{ words }] = wordsOf(source);
        const valueWords = producer.values.map((value) => phraseOnLine(words, value));
        const { suggested, bytes } = await burnInApp(browser, "document.pdf", source);
        const name = slug(producer.name);
        if (KEEP) {
          mkdirSync(KEEP, { recursive: true });
          writeFileSync(join(KEEP, `${name}.pdf`), source);
          writeFileSync(join(KEEP, `${name}-burned.pdf`), bytes);
          writeFileSync(join(KEEP, `${name}-fonts.txt`), fontsOf(source));
        }
        const [sourcePage, burnedPage] = [grayPage(source, 1), grayPage(bytes, 1)];

        const faults: string[] = [];
        producer.values.forEach((value, i) => {
          const left = inkLeft(sourcePage, burnedPage, words, valueWords[i]);
          const { band } = left;
          totals.values++;
          totals.showing += left.showing;
          console.log(
            `${producer.name}: ${value}: ${left.showing} of ${left.ink} ink pixels showing; ` +
              `band ${points(band)}; ink ${points(left.inkExtent)}; box ${points(left.boxExtent)}`,
          );
          if (left.showing === 0) {
            totals.covered++;
            return;
          }
          faults.push(
            `${value}: ${left.showing} of ${left.ink} ink pixels showing in ${points(band)}`,
          );
          if (KEEP) {
            cropPng(source, 1, band, join(KEEP, `${name}-${slug(value)}.png`));
            cropPng(bytes, 1, band, join(KEEP, `${name}-${slug(value)}-burned.png`));
          }
        });

        // Punctuation alone, and a letter or digit on its own, has too little ink to judge by share.
        const personal = new Set<Word>(valueWords.flat());
        const others = words.filter((word) => !personal.has(word) && word.text.length >= 2);
        const burned = renderBurned(bytes, 1);
        const blacked = others.filter((word) => burned.darkShare(word) >= BLACKED);
        const share = blacked.length / others.length;
        shares.push(`${producer.name} ${(100 * share).toFixed(1)} %`);
        console.log(
          `${producer.name}: ${suggested} boxes suggested; other words blacked ${blacked.length} of ` +
            `${others.length} (${(100 * share).toFixed(1)} %): ${blacked.map((w) => w.text).join(" ") || "none"}`,
        );

        expect(faults, "values whose ink shows").toEqual([]);
        expect(share, blacked.map((w) => w.text).join(" ")).toBeLessThanOrEqual(BLACKED_AT_MOST);
      },
    );
  },
);
