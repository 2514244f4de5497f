// Documents for the views harness: pages drawn on a canvas with text items whose word boxes
// match the drawn glyphs exactly (one fixed-width cell per character).
import type { RedactionBox, TextItem, WordBox } from "../../src/model/records";
import { detectedBox } from "../../src/model/records.testing";
import type { PdfPage } from "../../src/intake/types";

const WIDTH = 612;
const HEIGHT = 792;
const CHAR_PCT = 1.2;
const LINE_PCT = 1.6;

interface Line {
  text: string;
  left: number;
  top: number;
}

function textItem({ text, left, top }: Line): TextItem {
  const words: WordBox[] = [];
  for (const match of text.matchAll(/\S+/g)) {
    words.push({
      start: match.index,
      end: match.index + match[0].length,
      x: left + match.index * CHAR_PCT,
      y: top,
      w: match[0].length * CHAR_PCT,
      h: LINE_PCT,
    });
  }
  return {
    str: text,
    leftPct: left,
    topPct: top,
    widthPct: text.length * CHAR_PCT,
    heightPct: LINE_PCT,
    words,
  };
}

function makePage(pageNumber: number, lines: Line[], detectedBoxes: RedactionBox[]): PdfPage {
  return {
    pageNumber,
    width: WIDTH,
    height: HEIGHT,
    detectedBoxes,
    textItems: lines.map(textItem),
    renderPage: async (scale = 2) => {
      const canvas = document.createElement("canvas");
      canvas.width = Math.round(WIDTH * scale);
      canvas.height = Math.round(HEIGHT * scale);
      const context = canvas.getContext("2d")!;
      context.fillStyle = "#ffffff";
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.fillStyle = "#1f2937";
      const cell = (CHAR_PCT / 100) * canvas.width;
      context.font = `${Math.round((LINE_PCT / 100) * canvas.height * 0.8)}px monospace`;
      context.textBaseline = "top";
      for (const line of lines) {
        [...line.text].forEach((char, i) => {
          context.fillText(
            char,
            (line.left / 100) * canvas.width + i * cell,
            (line.top / 100) * canvas.height,
          );
        });
      }
      // A heading band so that the page never reads as blank in a screenshot.
      context.fillStyle = "#e0e7ff";
      context.fillRect(0, 0, canvas.width, (6 / 100) * canvas.height);
      context.fillStyle = "#1e3a8a";
      context.fillText(`Page ${pageNumber}`, (6 / 100) * canvas.width, (2 / 100) * canvas.height);
      return canvas;
    },
  };
}

function detected(
  id: string,
  page: number,
  category: RedactionBox["category"],
  type: RedactionBox["type"],
  label: string,
  bbox: RedactionBox["bbox"],
): RedactionBox {
  return detectedBox({
    id,
    refCode: id.toUpperCase(),
    category,
    type,
    label,
    valuePreview: "****",
    bbox,
    page,
  });
}

export interface HarnessDocument {
  type: "pdf";
  name: string;
  originalSha256: string;
  totalPages: number;
  pages: PdfPage[];
  boxes: RedactionBox[];
}

export function statementDocument(): HarnessDocument {
  const boxes = [
    detected("ssn-01", 1, "identity", "ssn", "Social Security Number", {
      x: 30,
      y: 20,
      w: 20,
      h: 3,
    }),
    detected("eml-01", 1, "contact", "email", "Email Address", { x: 30, y: 26, w: 30, h: 3 }),
    detected("iban-01", 1, "financial", "iban", "IBAN", { x: 30, y: 40, w: 40, h: 3 }),
    detected("cc-01", 1, "financial", "credit-card", "Credit Card", { x: 30, y: 46, w: 32, h: 3 }),
  ];
  const lines = [
    { text: "Account holder  Jane Example", left: 8, top: 12 },
    { text: "SSN", left: 8, top: 20.6 },
    { text: "Email", left: 8, top: 26.6 },
    { text: "IBAN", left: 8, top: 40.6 },
    { text: "Card", left: 8, top: 46.6 },
    { text: "Invoice total due to Acme Ltd", left: 8, top: 60 },
  ];
  return {
    type: "pdf",
    name: "statement.pdf",
    originalSha256: "a".repeat(64),
    totalPages: 1,
    pages: [makePage(1, lines, boxes)],
    boxes,
  };
}

export function threePageDocument(): HarnessDocument {
  const boxes = [
    detected("email-p1", 1, "contact", "email", "Email Address", { x: 10, y: 30, w: 30, h: 3 }),
    detected("phone-p2", 2, "contact", "phone", "Phone Number", { x: 10, y: 30, w: 30, h: 3 }),
    detected("card-p3", 3, "financial", "credit_card", "Credit Card", {
      x: 10,
      y: 30,
      w: 30,
      h: 3,
    }),
  ];
  const pages = [1, 2, 3].map((n) =>
    makePage(
      n,
      [
        { text: `Quarterly report part ${n}`, left: 8, top: 12 },
        {
          text: n === 1 ? "Nothing to find here" : "Payment to Acme Ltd received",
          left: 8,
          top: 50,
        },
        { text: n === 3 ? "ACME LTD remittance" : "Thank you", left: 8, top: 60 },
      ],
      boxes.filter((box) => box.page === n),
    ),
  );
  return {
    type: "pdf",
    name: "report.pdf",
    originalSha256: "b".repeat(64),
    totalPages: 3,
    pages,
    boxes,
  };
}

/** 200 pages with ten boxes each, for the responsiveness figures. */
export function largeDocument(pageCount = 200, boxesPerPage = 10): HarnessDocument {
  const boxes: RedactionBox[] = [];
  const pages: PdfPage[] = [];
  for (let n = 1; n <= pageCount; n++) {
    const own: RedactionBox[] = [];
    for (let i = 0; i < boxesPerPage; i++) {
      own.push(
        detected(`b-${n}-${i}`, n, i % 2 ? "contact" : "financial", "email", `Box ${n}.${i}`, {
          x: 10 + (i % 2) * 45,
          y: 10 + Math.floor(i / 2) * 16,
          w: 30,
          h: 4,
        }),
      );
    }
    boxes.push(...own);
    pages.push(makePage(n, [{ text: `Ledger page ${n} Acme Ltd`, left: 8, top: 90 }], own));
  }
  return {
    type: "pdf",
    name: "ledger.pdf",
    originalSha256: "c".repeat(64),
    totalPages: pageCount,
    pages,
    boxes,
  };
}
