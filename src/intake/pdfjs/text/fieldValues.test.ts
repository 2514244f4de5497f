// A form field's value read at the size its widget draws it, on the line where it draws it, so
// that a label printed beside the field reads with it; and boxed over the whole widget, where
// everything the widget draws lies.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFBool, PDFDocument, PDFName, StandardFonts } from "pdf-lib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import type { PDFPageProxy } from "pdfjs-dist";
import type { TextItem } from "../../../model/records";
import { detectOnPage } from "../../../detection/scan";
import { run } from "../../fakePdfjs.testing";
import { formFieldItems } from "./fieldValues";
import { readPageText } from "./pageText";

const VIEW = { transform: [1, 0, 0, -1, 0, 800] as const, width: 600, height: 800 };

const round = (value: number) => Math.round(value * 1000) / 1000;

/** A rectangle in percent of the page (a word's, a box's) in points, y downwards. */
const points = ({ x, y, w, h }: { x: number; y: number; w: number; h: number }) =>
  [(x / 100) * 600, (y / 100) * 800, (w / 100) * 600, (h / 100) * 800].map(round);
const itemPoints = (item: TextItem) =>
  points({ x: item.leftPct, y: item.topPct, w: item.widthPct, h: item.heightPct });

/** The widget of every case below: 150 by 18 points, its lower left at (160, 694). */
const RECT = [160, 694, 310, 712];
/** Its top on the displayed page. */
const TOP = 800 - 712;
/** pdf.js's own size for an automatic one in it: the height less 2 points, over 1.35. */
const AUTO = 16 / 1.35;

const textField = (extra: Record<string, unknown>) => ({
  fieldType: "Tx",
  fieldValue: "40-47-84",
  rect: RECT,
  defaultAppearanceData: { fontSize: 12 },
  multiLine: false,
  comb: false,
  rotation: 0,
  ...extra,
});

/** The text band of a line of `size` whose baseline is `baseline` points above the widget's foot. */
const band = (left: number, size: number, baseline: number) => [
  left,
  TOP + 18 - baseline - 0.92 * size,
  310 - left,
  1.17 * size,
];
/** A band centred across the widget, as pdf.js draws a value it lays out itself. */
const centred = (size: number) => band(160, size, (18 - 1.17 * size) / 2 + 0.25 * size);
const WHOLE = [160, TOP, 150, 18];

describe("where a field's value is drawn", () => {
  it.each([
    [
      "the named size, where the appearance starts its text",
      textField({ textContent: ["40-47-84"], textPosition: [1, 4.2] }),
      band(161, 12, 4.2),
    ],
    [
      "pdf.js's size for an automatic one, where the appearance starts its text",
      textField({
        defaultAppearanceData: { fontSize: 0 },
        textContent: ["40-47-84"],
        textPosition: [1, 4.6],
      }),
      band(161, AUTO, 4.6),
    ],
    ["the named size, centred where pdf.js lays the value out", textField({}), centred(12)],
    [
      "pdf.js's automatic size, centred where it lays the value out",
      textField({ defaultAppearanceData: { fontSize: 0 } }),
      centred(AUTO),
    ],
    [
      "a comb field's cells, from its first to the widget's end",
      textField({ comb: true, maxLen: 8, textContent: ["4 0 - 4"], textPosition: [7.5, 4] }),
      band(167.5, 12, 4),
    ],
    [
      "a combo box's choice",
      {
        fieldType: "Ch",
        combo: true,
        fieldValue: "gb",
        options: [{ exportValue: "gb", displayValue: "40-47-84" }],
        rect: RECT,
        defaultAppearanceData: { fontSize: 12 },
      },
      centred(12),
    ],
    [
      "a size too tall for the widget, as far as the widget reaches",
      textField({ defaultAppearanceData: { fontSize: 30 } }),
      WHOLE,
    ],
  ])("reads %s", (_case, field, expected) => {
    const [item] = formFieldItems([field], VIEW);
    expect(item.str).toBe("40-47-84");
    expect(itemPoints(item)).toEqual(expected.map(round));
    // Whatever the line, the value's one word is the widget: nothing it draws lies outside it.
    expect(item.words?.map((word) => [word.start, word.end, ...points(word)])).toEqual([
      [0, 8, ...WHOLE],
    ]);
  });

  it.each([
    // pdf.js reads a wrapped value back as the value itself: its lines cannot be told.
    [
      "a multi-line field, even one whose text reads as one line",
      textField({ multiLine: true, textContent: ["40-47-84"], textPosition: [2, 3.5] }),
    ],
    ["a multi-line field that pdf.js lays out", textField({ multiLine: true })],
    [
      "a list box's selected entry, among the entries it lists",
      { fieldType: "Ch", combo: false, fieldValue: ["40-47-84"], options: [], rect: RECT },
    ],
    [
      "a turned widget",
      textField({ rotation: 90, textContent: ["40-47-84"], textPosition: [4, 1] }),
    ],
    [
      "an automatic size in a widget too low for any",
      textField({ defaultAppearanceData: { fontSize: 0 }, rect: [160, 694, 310, 696] }),
    ],
    [
      "a field record without an appearance's size",
      textField({ defaultAppearanceData: undefined }),
    ],
  ])("reads %s over the whole widget, as it always did", (_case, field) => {
    const [item] = formFieldItems([field], VIEW);
    const rect = field.rect as number[];
    expect(itemPoints(item)).toEqual([
      rect[0],
      800 - rect[3],
      rect[2] - rect[0],
      rect[3] - rect[1],
    ]);
    expect(item.words).toBeUndefined();
  });
});

async function layoutOf(items: unknown[], annotations: unknown[]) {
  const page = {
    getViewport: () => ({ width: 600, height: 800, transform: VIEW.transform }),
    getTextContent: async () => ({ items }),
    getAnnotations: async () => annotations,
  } as unknown as PDFPageProxy;
  return readPageText(page);
}

describe("a label printed beside a field", () => {
  it.each([
    ["drawn by its appearance", { textContent: ["40-47-84"], textPosition: [1, 4.2] }],
    ["laid out by pdf.js at an automatic size", { defaultAppearanceData: { fontSize: 0 } }],
  ])("names the value of a field %s, boxed over the widget alone", async (_case, extra) => {
    const layout = await layoutOf([run("Sort Code", 72, 700, 45)], [textField(extra)]);
    const boxes = detectOnPage(layout.items, 1, "blackout");
    expect(boxes.map((box) => box.type)).toEqual(["bank_account"]);
    // The padded widget, and nothing of the label that ends at 117 points.
    expect(points(boxes[0].bbox)).toEqual([160 - 1.2, TOP - 1.6, 150 + 2.4, 18 + 3.2].map(round));
  });
});

// The same on files that pdf.js really reads: a page whose labels are printed at 10 points with
// an 18-point field beside each, one field naming 12 points and one leaving the size to the
// viewer, filled in the three ways a form comes: appearances written by pdf-lib as it fills
// them, none and the viewer asked to make them (pdf.js lays the values out itself), and the
// viewer's request answered by qpdf.
type Appearances = "pdf-lib" | "viewer" | "qpdf";

const FIELDS = [
  { name: "sort", value: "40-47-84", label: "Sort Code", y: 694, size: 12 },
  { name: "account", value: "57193864", label: "Account Number", y: 664, size: 0 },
];

let dir: string;
beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "velmora-fields-"));
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

async function bankForm(appearances: Appearances): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const page = pdf.addPage([600, 800]);
  page.drawText("Payment details for the new supplier", { x: 72, y: 760, size: 10, font });
  const form = pdf.getForm();
  for (const field of FIELDS) {
    page.drawText(field.label, { x: 72, y: field.y + 6, size: 10, font });
    const text = form.createTextField(field.name);
    text.setText(field.value);
    text.addToPage(page, { x: 160, y: field.y, width: 150, height: 18, font, borderWidth: 1 });
    if (appearances === "pdf-lib") {
      if (field.size) text.setFontSize(field.size);
      continue;
    }
    text.acroField.setDefaultAppearance(`/Helv ${field.size} Tf 0 g`);
    for (const widget of text.acroField.getWidgets()) widget.dict.delete(PDFName.of("AP"));
  }
  if (appearances === "pdf-lib") return pdf.save();
  form.acroForm.dict.set(PDFName.of("NeedAppearances"), PDFBool.True);
  form.acroForm.dict.set(
    PDFName.of("DR"),
    pdf.context.obj({
      Font: {
        Helv: pdf.context.obj({
          Type: "Font",
          Subtype: "Type1",
          BaseFont: "Helvetica",
          Encoding: "WinAnsiEncoding",
        }),
      },
    }),
  );
  const bytes = await pdf.save({ updateFieldAppearances: false });
  if (appearances === "viewer") return bytes;
  const [source, out] = [join(dir, "viewer.pdf"), join(dir, "qpdf.pdf")];
  writeFileSync(source, bytes);
  execFileSync("qpdf", ["--generate-appearances", source, out]);
  return new Uint8Array(readFileSync(out));
}

/** Poppler's drawing of the page, 2 pixels a point, in grey. */
function drawing(bytes: Uint8Array) {
  const file = join(dir, "drawn.pdf");
  writeFileSync(file, bytes);
  const pgm = execFileSync("pdftoppm", ["-r", "144", "-gray", "-singlefile", file], {
    maxBuffer: 64 << 20,
  });
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.subarray(0, 40).toString("latin1"))!;
  const width = Number(header[1]);
  const pixels = pgm.subarray(header[0].length);
  /** The ink pixels (as points) inside `rect`, given in points. */
  return (rect: number[]) => {
    const ink: [number, number][] = [];
    for (let y = Math.floor(rect[1] * 2); y < Math.ceil((rect[1] + rect[3]) * 2); y++) {
      for (let x = Math.floor(rect[0] * 2); x < Math.ceil((rect[0] + rect[2]) * 2); x++) {
        if (pixels[y * width + x] < 128) ink.push([x / 2, y / 2]);
      }
    }
    return ink;
  };
}

describe("a filled form as pdf.js reads it", () => {
  it.each<Appearances>(["pdf-lib", "viewer", "qpdf"])(
    "suggests each labelled value of a form whose appearances come from %s, covering all its widget draws",
    async (appearances) => {
      const bytes = await bankForm(appearances);
      const task = getDocument({ data: bytes.slice(), verbosity: 0 });
      try {
        const page = await (await task.promise).getPage(1);
        const layout = await readPageText(page as unknown as PDFPageProxy);
        const boxes = detectOnPage(layout.items, 1, "blackout");
        expect(boxes.map((box) => box.type)).toEqual(["bank_account", "bank_account"]);
        const inkIn = drawing(bytes);
        boxes.forEach((box, i) => {
          const [x, y, w, h] = points(box.bbox);
          // Every pixel the widget draws (its frame and its value) and a margin about it.
          const widget = [159, 800 - FIELDS[i].y - 19, 152, 20];
          const ink = inkIn(widget);
          expect(ink.length).toBeGreaterThan(100);
          const outside = ink.filter(
            ([px, py]) => px < x || px + 0.5 > x + w || py < y || py + 0.5 > y + h,
          );
          expect(outside, `${FIELDS[i].value}: ink outside its box`).toEqual([]);
          // The label ends well before the box begins.
          expect(inkIn([72, y, x - 72, h]).length).toBeGreaterThan(50);
          expect(x).toBeGreaterThan(72 + 80);
        });
      } finally {
        await task.destroy();
      }
    },
  );
});
