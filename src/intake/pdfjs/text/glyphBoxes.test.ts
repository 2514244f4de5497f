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
import { detectOnPage } from "../../../detection/scan";
import { findTextOnPages } from "../../../detection/find";
import { BOX_PADDING_PCT } from "../../../detection/geometry";
import { readPageText } from "./pageText";
import type { PdfPage } from "../../types";

const WIDTH = 612;
const HEIGHT = 792;

/**
 * Letter pages whose contents are `operators` (one string a page), with Helvetica as /F1,
 * Courier as /F2 and a Type3 font that draws every glyph as a bar as /F3.
 */
async function operatorPdf(
  operators: string | string[],
  rotate = 0,
  type3Matrix = [0.001, 0, 0, 0.001, 0, 0],
): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const helvetica = await pdf.embedFont(StandardFonts.Helvetica);
  const courier = await pdf.embedFont(StandardFonts.Courier);
  const bar = pdf.context.register(
    pdf.context.flateStream("500 0 0 0 450 700 d1 0 0 450 700 re f"),
  );
  const digits = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"];
  const names = ["space", "hyphen", ...digits, "N", "S"];
  const type3 = pdf.context.register(
    pdf.context.obj({
      Type: "Font",
      Subtype: "Type3",
      FontBBox: [0, 0, 500, 700],
      FontMatrix: type3Matrix,
      CharProcs: Object.fromEntries(names.map((name) => [name, bar])),
      Encoding: {
        Type: "Encoding",
        Differences: [32, "space", 45, "hyphen", 48, ...digits, 78, "N", 83, "S"],
      },
      FirstChar: 32,
      LastChar: 83,
      Widths: new Array(52).fill(500),
    }),
  );
  for (const content of Array.isArray(operators) ? operators : [operators]) {
    const page = pdf.addPage([WIDTH, HEIGHT]);
    page.node.setFontDictionary(PDFName.of("F1"), helvetica.ref);
    page.node.setFontDictionary(PDFName.of("F2"), courier.ref);
    page.node.setFontDictionary(PDFName.of("F3"), type3);
    page.node.set(PDFName.of("Contents"), pdf.context.register(pdf.context.flateStream(content)));
    if (rotate) page.node.set(PDFName.of("Rotate"), pdf.context.obj(rotate));
  }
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

/**
 * The page drawn by poppler at 4 pixels a point: its dark columns as bars (left and right edges,
 * in points) and the top and bottom of all its ink, in points.
 */
function inkColumns(bytes: Uint8Array, name: string) {
  const file = join(dir, `${name}.pdf`);
  writeFileSync(file, bytes);
  const pgm = execFileSync("pdftoppm", ["-r", "288", "-gray", "-singlefile", file], {
    maxBuffer: 64 << 20,
  });
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(pgm.subarray(0, 40).toString("latin1"))!;
  const [width, height] = [Number(header[1]), Number(header[2])];
  const pixels = pgm.subarray(header[0].length);
  const dark = (x: number, y: number) => pixels[y * width + x] < 128;
  let top = Infinity;
  let bottom = -Infinity;
  const columns: boolean[] = [];
  for (let x = 0; x < width; x++) {
    let any = false;
    for (let y = 0; y < height; y++) {
      if (!dark(x, y)) continue;
      any = true;
      top = Math.min(top, y);
      bottom = Math.max(bottom, y + 1);
    }
    columns.push(any);
  }
  const bars: { left: number; right: number }[] = [];
  columns.forEach((any, x) => {
    if (!any) return;
    const last = bars[bars.length - 1];
    if (last && last.right === x) last.right = x + 1;
    else bars.push({ left: x, right: x + 1 });
  });
  const points = (px: number) => px / 4;
  return {
    bars: bars.map((bar) => ({ left: points(bar.left), right: points(bar.right) })),
    top: points(top),
    bottom: points(bottom),
  };
}

async function readPage(bytes: Uint8Array) {
  const task = getDocument({ data: bytes.slice(), verbosity: 0 });
  const pdf = await task.promise;
  const page = await pdf.getPage(1);
  const layout = await readPageText(page as unknown as PDFPageProxy);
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
    name: "horizontal scaling that changes inside the item",
    operators:
      "BT /F1 11 Tf 72 700 Td (Card number ) Tj 125 Tz (4242 4242 4242 4242) Tj 100 Tz ( was used today) Tj ET",
    value: "4242 4242 4242 4242",
  },
  {
    name: "character spacing that changes inside the item",
    operators:
      "BT /F1 11 Tf 72 700 Td (Write to ) Tj 0.5 Tc (jane.doe@example.com) Tj 0 Tc ( before May) Tj ET",
    value: "jane.doe@example.com",
  },
  {
    name: "digits kerned apart in a TJ array",
    operators:
      "BT /F1 11 Tf 72 700 Td [(Mobile ) (0) -250 (7) -250 (7) -250 (0) -250 (0) -250 ( ) (9) -250 (0) -250 (0) -250 (1) -250 (2) -250 (3)] TJ ET",
    // poppler reads each digit as a word of its own
    value: "0 7 7 0 0 9 0 0 1 2 3",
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

/** A page as the engine reads it, with every list of what it draws counted under `pageNumber`. */
function countingLists(page: PDFPageProxy, pageNumber: number, listed: number[]) {
  return {
    getViewport: (options: { scale: number }) => page.getViewport(options),
    getTextContent: () => page.getTextContent(),
    getAnnotations: (options: { intent: "display" }) => page.getAnnotations(options),
    commonObjs: page.commonObjs,
    getOperatorList: (options: { annotationMode: number }) => {
      listed.push(pageNumber);
      return page.getOperatorList(options);
    },
    cleanup: () => page.cleanup(),
  } as unknown as PDFPageProxy;
}

/** Every page's text layout, read one after another or all at once, and the pages listed. */
async function readPages(bytes: Uint8Array, atOnce = false) {
  const task = getDocument({ data: bytes.slice(), verbosity: 0 });
  const pdf = await task.promise;
  const pages: PDFPageProxy[] = [];
  for (let n = 1; n <= pdf.numPages; n++) pages.push((await pdf.getPage(n)) as PDFPageProxy);
  const listed: number[] = [];
  const read = (page: PDFPageProxy, i: number) => readPageText(countingLists(page, i + 1, listed));
  const layouts = [];
  if (atOnce) layouts.push(...(await Promise.all(pages.map(read))));
  else for (const [i, page] of pages.entries()) layouts.push(await read(page, i));
  await task.destroy();
  return { layouts, listed: listed.sort((a, b) => a - b) };
}

describe("glyph widths across the pages of a document", { timeout: 60_000 }, () => {
  const line = "BT /F1 11 Tf 72 700 Td (Write to jane.doe@example.com before May) Tj ET";

  it("boxes a value whose characters no page before drew as tightly as on a page of its own", async () => {
    const { layouts, listed } = await readPages(
      await operatorPdf(["BT /F1 11 Tf 72 700 Td (Statement) Tj ET", line]),
    );
    const alone = await readPage(await operatorPdf(line));
    expect(listed).toEqual([1, 2]);
    expect(layouts[1].items[0].glyphs).toBeDefined();
    expect(detectOnPage(layouts[1].items, 1, "blackout").map((box) => box.bbox)).toEqual(
      detectOnPage(alone.items, 1, "blackout").map((box) => box.bbox),
    );
  });

  it("boxes kerned text the same on a page listed and on one that is not", async () => {
    // Small kerning the even spread reads within its slack: a listed page's drawn places must
    // not give other boxes than the spread gives a page read from the fonts alone.
    const kerned =
      "BT /F1 11 Tf 72 700 Td [(Write to jane.doe@example.co) -60 (m) 60 ( before May)] TJ ET";
    const { layouts, listed } = await readPages(
      await operatorPdf([
        "BT /F1 11 Tf 72 700 Td (Write to jane.doe@example.com before May) Tj ET",
        kerned,
      ]),
    );
    const alone = await readPage(await operatorPdf(kerned));
    expect(listed).toEqual([1]);
    expect(detectOnPage(layouts[1].items, 1, "blackout").map((box) => box.bbox)).toEqual(
      detectOnPage(alone.items, 1, "blackout").map((box) => box.bbox),
    );
  });

  // Every page brings two characters that no page before it drew, as CJK text would.
  const pool = [...Array(94)]
    .map((_, i) => String.fromCharCode(33 + i))
    .filter((char) => !"()\\Ref 219-09-9999".includes(char));
  const newEveryPage = [...Array(40)].map(
    (_, i) => `BT /F1 11 Tf 72 700 Td (Ref ${pool[2 * i]}${pool[2 * i + 1]} 219-09-9999) Tj ET`,
  );

  it("lists only some of the pages that bring new characters, and boxes the others' items whole", async () => {
    const { layouts, listed } = await readPages(await operatorPdf(newEveryPage));
    expect(listed[0]).toBe(1);
    expect(listed.length).toBeGreaterThan(2);
    expect(listed.length).toBeLessThan(layouts.length / 3);
    layouts.forEach((layout, i) => {
      expect(layout.items).toHaveLength(1);
      expect(!!layout.items[0].glyphs, `page ${i + 1}`).toBe(listed.includes(i + 1));
    });
  });

  it("reads the same pages, listed or not, whether they are read one by one or all at once", async () => {
    const bytes = await operatorPdf(newEveryPage);
    const [oneByOne, atOnce] = [await readPages(bytes), await readPages(bytes, true)];
    expect(atOnce.listed).toEqual(oneByOne.listed);
    expect(atOnce.layouts).toEqual(oneByOne.layouts);
  });

  it.each([
    ["upright", "0.001 0 0 0.001", "1 0 0 1"],
    // As dvips writes its bitmap fonts: the text matrix and the font's own matrix both flipped.
    ["flipped twice", "0.001 0 0 -0.001", "1 0 0 -1"],
  ])(
    "boxes the glyphs of a Type3 font %s over their ink, from the font's widths",
    async (_name, fontMatrix, textMatrix) => {
      const bytes = await operatorPdf(
        `BT /F3 11 Tf ${textMatrix} 72 700 Tm (SSN 219-09-9999) Tj ET`,
        0,
        fontMatrix.split(" ").map(Number),
      );
      const layout = await readPage(bytes);
      expect(layout.items.map((item) => item.str)).toEqual(["SSN 219-09-9999"]);
      expect(layout.items[0].glyphs).toBeDefined();
      const [box] = detectOnPage(layout.items, 1, "blackout");
      const ink = inkColumns(bytes, "type3-" + _name.replace(/\W+/g, "-"));
      // Every glyph is a bar, the blank's too: the value's eleven bars lie under the box, the
      // label's three not.
      const bars = ink.bars;
      expect(bars).toHaveLength(15);
      const [left, right] = [(box.bbox.x * WIDTH) / 100, ((box.bbox.x + box.bbox.w) * WIDTH) / 100];
      const [top, bottom] = [
        (box.bbox.y * HEIGHT) / 100,
        ((box.bbox.y + box.bbox.h) * HEIGHT) / 100,
      ];
      for (const bar of bars.slice(4)) {
        expect(bar.left).toBeGreaterThanOrEqual(left);
        expect(bar.right).toBeLessThanOrEqual(right);
      }
      for (const bar of bars.slice(0, 3)) expect(bar.right).toBeLessThan(left);
      expect(ink.top).toBeGreaterThanOrEqual(top);
      expect(ink.bottom).toBeLessThanOrEqual(bottom);
    },
  );
});

it("reads the words of an invisible text layer, each set down on its own, as one line", async () => {
  // As OCR writes a scan's words: each placed and scaled apart, about 0.9 font sizes between.
  const words = ["Account", "Number", "73104482"];
  let x = 72;
  const shown = words.map((word) => {
    const op = `1 0 0 1 ${x} 700 Tm (${word}) Tj`;
    x += word.length * 6.6 + 0.9 * 11;
    return op;
  });
  const invisible = await readPage(await operatorPdf(`BT 3 Tr /F2 11 Tf ${shown.join(" ")} ET`));
  expect(invisible.items.map((item) => item.str)).toEqual(["Account Number 73104482"]);
  expect(detectOnPage(invisible.items, 1, "blackout").map((box) => box.type)).toEqual([
    "bank_account",
  ]);
  // The same words drawn stay apart, as a line of two wide gaps always has.
  const drawn = await readPage(await operatorPdf(`BT /F2 11 Tf ${shown.join(" ")} ET`));
  expect(drawn.items.map((item) => item.str)).toEqual(words);
});

describe("whether a page's text could be read", { timeout: 60_000 }, () => {
  /** Helvetica as /F1 whose text map sends every code to "A", as a hostile file's can. */
  async function oneLetterPdf(operators: string): Promise<Uint8Array> {
    const pdf = await PDFDocument.create();
    const font = await pdf.embedFont(StandardFonts.Helvetica);
    const codes = [...Array(95)].map((_, i) => (32 + i).toString(16).toUpperCase());
    const cmap = [
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
      "/CMapName /OneLetter def 1 begincodespacerange <00> <FF> endcodespacerange",
      ...[0, 1].map(
        (half) =>
          `${codes.slice(half * 48, half * 48 + 48).length} beginbfchar ` +
          codes
            .slice(half * 48, half * 48 + 48)
            .map((code) => `<${code}> <0041>`)
            .join(" ") +
          " endbfchar",
      ),
      "endcmap CMapName currentdict /CMap defineresource pop end end",
    ].join("\n");
    await pdf.flush();
    const dict = pdf.context.lookup(font.ref) as unknown as { set(k: PDFName, v: unknown): void };
    dict.set(PDFName.of("ToUnicode"), pdf.context.register(pdf.context.flateStream(cmap)));
    const page = pdf.addPage([WIDTH, HEIGHT]);
    page.node.setFontDictionary(PDFName.of("F1"), font.ref);
    page.node.set(PDFName.of("Contents"), pdf.context.register(pdf.context.flateStream(operators)));
    return pdf.save();
  }

  it.each([
    [
      "ordinary drawn text",
      () => operatorPdf("BT /F1 11 Tf 72 700 Td (SSN 219-09-9999) Tj ET"),
      undefined,
    ],
    [
      "a page of a picture only",
      () => operatorPdf("q 200 0 0 100 72 600 cm 0 g 0 0 1 1 re f Q"),
      "none",
    ],
    [
      "text drawn only invisibly",
      () => operatorPdf("BT 3 Tr /F1 11 Tf 72 700 Td (SSN 219-09-9999) Tj ET"),
      "hidden",
    ],
    [
      "an invisible layer beside drawn text",
      () =>
        operatorPdf(
          "BT 3 Tr /F1 11 Tf 72 700 Td (SSN 219-09-9999) Tj ET BT 0 Tr /F2 11 Tf 72 600 Td (Page 1) Tj ET",
        ),
      undefined,
    ],
    [
      "a font that maps every glyph to one letter",
      () => oneLetterPdf("BT /F1 11 Tf 72 700 Td (SSN 219-09-9999) Tj ET"),
      "garbled",
    ],
  ])("%s", async (_case, make, expected) => {
    const layout = await readPage(await make());
    expect(layout.unreadText).toBe(expected);
  });

  it("finds nothing in the text of a one-letter map, so the page is the user's to review", async () => {
    const layout = await readPage(
      await oneLetterPdf("BT /F1 11 Tf 72 700 Td (SSN 219-09-9999) Tj ET"),
    );
    expect(layout.items.map((item) => item.str)).toEqual(["AAAAAAAAAAAAAAA"]);
    expect(detectOnPage(layout.items, 1, "blackout")).toEqual([]);
  });
});
