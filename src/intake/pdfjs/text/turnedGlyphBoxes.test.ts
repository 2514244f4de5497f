// Boxes over text set at an angle, on pages pdf.js really reads: a card number on a line turned
// by hand-written text matrices, boxed by the page scan and by Find & Redact, held against the
// band that the item's glyph span places and against the ink poppler draws for the value alone.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFDocument, PDFName, StandardFonts } from "pdf-lib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import type { PDFPageProxy } from "pdfjs-dist";
import { detectOnPage } from "../../../detection/scan";
import { findTextOnPages } from "../../../detection/find";
import { BOX_PADDING_PCT, placedSpan } from "../../../detection/geometry";
import { readPageText } from "./pageText";
import type { BoxRect, GlyphSpan } from "../../../model/records";
import type { PdfPage } from "../../types";

const LABEL = "Refund to card ";
const VALUE = "4111 1111 1111 1111";
const SIZE = 11;

interface Page {
  width: number;
  height: number;
}

/**
 * What of the line a page draws: all of it, the value alone (the label set but not drawn, so the
 * value's glyphs stay where they were), or none of it, as the text layer over a scan.
 */
type Drawn = "all" | "value" | "none";

const LINE_OPERATORS: Record<Drawn, string> = {
  all: `(${LABEL}${VALUE}) Tj`,
  value: `3 Tr (${LABEL}) Tj 0 Tr (${VALUE}) Tj`,
  none: `3 Tr (${LABEL}${VALUE}) Tj`,
};

/** A page of `page`'s size whose only text is the label and value, turned `degrees` (PDF's way). */
async function turnedLinePdf(page: Page, degrees: number, x: number, y: number, drawn: Drawn) {
  const pdf = await PDFDocument.create();
  const helvetica = await pdf.embedFont(StandardFonts.Helvetica);
  const added = pdf.addPage([page.width, page.height]);
  added.node.setFontDictionary(PDFName.of("F1"), helvetica.ref);
  const turn = (degrees * Math.PI) / 180;
  // Fixed decimals: a PDF number has no exponent, and the turn's zero sine is 1.2e-16.
  const [cos, sin, minusSin] = [Math.cos(turn), Math.sin(turn), -Math.sin(turn)].map((value) =>
    value.toFixed(9),
  );
  const operators =
    `BT /F1 ${SIZE} Tf ${cos} ${sin} ${minusSin} ${cos} ${x} ${y} Tm ` +
    `${LINE_OPERATORS[drawn]} ET`;
  added.node.set(PDFName.of("Contents"), pdf.context.register(pdf.context.flateStream(operators)));
  return pdf.save();
}

let dir: string;
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "velmora-turned-"));
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** The dark pixels of the page as poppler draws it, 4 a point: their centres, in points. */
function inkPoints(bytes: Uint8Array, name: string): [number, number][] {
  const file = join(dir, `${name}.pdf`);
  writeFileSync(file, bytes);
  const pgm = execFileSync("pdftoppm", ["-r", "288", "-gray", "-singlefile", file], {
    maxBuffer: 64 << 20,
  });
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.subarray(0, 40).toString("latin1"))!;
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = pgm.subarray(header[0].length);
  const points: [number, number][] = [];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (pixels[y * width + x] < 128) points.push([(x + 0.5) / 4, (y + 0.5) / 4]);
    }
  }
  return points;
}

/**
 * Where a point (in points of the page) lies in the box as the painter turns it: percent of
 * the page's width and height into pixels, then turned about the rectangle's centre. Along and
 * across the box's length from its centre, and the box's half extents, all in points.
 */
function inBox(bbox: BoxRect, page: Page, [x, y]: [number, number]) {
  const turn = ((bbox.rotation ?? 0) * Math.PI) / 180;
  const dx = x - ((bbox.x + bbox.w / 2) / 100) * page.width;
  const dy = y - ((bbox.y + bbox.h / 2) / 100) * page.height;
  return {
    along: dx * Math.cos(turn) + dy * Math.sin(turn),
    across: dy * Math.cos(turn) - dx * Math.sin(turn),
    halfLength: (bbox.w / 2 / 100) * page.width,
    halfThickness: (bbox.h / 2 / 100) * page.height,
  };
}

/** The corners of the value's glyph band as the item's span places them, slack included. */
function valueBand(span: GlyphSpan, str: string): [number, number][] {
  const first = str.indexOf(VALUE) - span.start;
  const last = first + VALUE.length - 1;
  const corners: [number, number][] = [];
  for (const at of [span.edges[2 * first] - span.slack, span.edges[2 * last + 1] + span.slack]) {
    const [x, y] = [span.x + span.dx * at, span.y + span.dy * at];
    corners.push([x + span.ascentX, y + span.ascentY], [x + span.descentX, y + span.descentY]);
  }
  return corners;
}

async function readPage(bytes: Uint8Array) {
  const task = getDocument({ data: bytes.slice(), verbosity: 0 });
  const pdf = await task.promise;
  const layout = await readPageText((await pdf.getPage(1)) as unknown as PDFPageProxy);
  await task.destroy();
  return layout;
}

const letter = { width: 612, height: 792 };

const CASES: {
  name: string;
  page: Page;
  /** Turn of the text matrix, counter-clockwise as PDF counts. */
  degrees: number;
  x: number;
  y: number;
  /** The box's turn, clockwise on the page as displayed; absent where it stays upright. */
  rotation?: number;
  /** Set but not drawn, as OCR lays text over a scan. */
  invisible?: true;
}[] = [
  { name: "rising 30° on a letter page", page: letter, degrees: 30, x: 100, y: 300, rotation: 330 },
  { name: "falling 30°", page: letter, degrees: -30, x: 100, y: 600, rotation: 30 },
  {
    name: "rising 30° on a wide page",
    page: { width: 900, height: 300 },
    degrees: 30,
    x: 100,
    y: 80,
    rotation: 330,
  },
  {
    name: "rising 45° on a tall, narrow page",
    page: { width: 300, height: 900 },
    degrees: 45,
    x: 40,
    y: 300,
    rotation: 315,
  },
  // Read upside down: the same rectangle, turned the way that keeps its top up the page.
  { name: "turned 150°", page: letter, degrees: 150, x: 400, y: 300, rotation: 30 },
  { name: "upright", page: letter, degrees: 0, x: 72, y: 700 },
  { name: "a quarter turn", page: letter, degrees: 90, x: 300, y: 200 },
  { name: "a half turn", page: letter, degrees: 180, x: 400, y: 300 },
  { name: "three quarter turns", page: letter, degrees: 270, x: 300, y: 600 },
  { name: "tilted 0.3°", page: letter, degrees: 0.3, x: 72, y: 700 },
  { name: "tilted 3°", page: letter, degrees: 3, x: 72, y: 700, rotation: 357 },
  // A scan's text layer is boxed upright, where the ink reach measures the box against the scan.
  { name: "invisible, rising 30°", page: letter, degrees: 30, x: 100, y: 300, invisible: true },
  // Before its turn the box would reach past the left edge of the page.
  { name: "steep, near the left edge", page: letter, degrees: 75, x: 20, y: 300 },
];

describe("a value on a turned line is boxed turned with it", { timeout: 60_000 }, () => {
  it.each(CASES)("$name", async ({ name, page, degrees, x, y, rotation, invisible }) => {
    const bytes = await turnedLinePdf(page, degrees, x, y, invisible ? "none" : "all");
    const layout = await readPage(bytes);
    expect(layout.items).toHaveLength(1);
    const [item] = layout.items;
    const span = placedSpan(item.glyphs![0]);
    const boxes = detectOnPage(layout.items, 1, "blackout");
    const hits = findTextOnPages(
      [{ pageNumber: 1, textItems: layout.items } as unknown as PdfPage],
      VALUE,
    );
    expect(boxes.map((box) => box.type)).toEqual(["credit_card"]);
    expect(hits).toHaveLength(1);
    // Find & Redact boxes a hit as the scan boxes the value, turned alike.
    expect(hits[0].bbox).toEqual(boxes[0].bbox);
    const { bbox } = boxes[0];
    if (rotation === undefined) expect(Object.keys(bbox).sort()).toEqual(["h", "w", "x", "y"]);
    else expect(bbox.rotation).toBeCloseTo(rotation, 6);
    for (const key of ["x", "y", "w", "h"] as const) {
      expect(bbox[key]).toBeGreaterThanOrEqual(0);
      expect(bbox[key] + (key === "x" ? bbox.w : key === "y" ? bbox.h : 0)).toBeLessThanOrEqual(
        100,
      );
    }

    // Every corner of the value's band lies inside the box, the padding in from its edges.
    const padAlong = (BOX_PADDING_PCT / 100) * page.width;
    const padAcross = (BOX_PADDING_PCT / 100) * page.height;
    const band = valueBand(span, item.str).map((corner) => inBox(bbox, page, corner));
    for (const at of band) {
      if (rotation === undefined) continue;
      expect(at.halfLength - Math.abs(at.along)).toBeCloseTo(padAlong, 6);
      expect(at.halfThickness - Math.abs(at.across)).toBeCloseTo(padAcross, 6);
    }

    // Every pixel of the value's own ink lies inside the box.
    const ink = inkPoints(
      await turnedLinePdf(page, degrees, x, y, "value"),
      name.replace(/\W+/g, "-"),
    ).map((point) => inBox(bbox, page, point));
    expect(ink.length).toBeGreaterThan(500);
    const outside = ink.filter(
      (at) =>
        Math.abs(at.along) > at.halfLength - 0.125 ||
        Math.abs(at.across) > at.halfThickness - 0.125,
    );
    expect(outside).toHaveLength(0);
  });
});
