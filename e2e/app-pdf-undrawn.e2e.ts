// What the engine cannot draw is named, and what it can is drawn: form fields and links
// without appearance streams come out framed and ticked in the burned copy, upright and turned
// pages alike, raised and pressed-in borders in two shades, notes with their icons; a page with
// a shading, a picture or a font the engine cannot read carries a notice in the studio and in
// the result dialog, and a page drawn whole carries none.
import {
  PDFArray,
  PDFDict,
  PDFDocument,
  PDFName,
  PDFRawStream,
  PDFString,
  type PDFPage,
} from "pdf-lib";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { dropFile, finish, openApp, waitForStudio, type AppSession } from "./appSession";
import { browserForTests } from "./browser";
import { popplerPage } from "./support/poppler";

const browser = browserForTests();

type Rgb = [number, number, number];
const PAGE: [number, number] = [612, 792];

function setContents(pdf: PDFDocument, page: PDFPage, operators: string) {
  page.node.set(PDFName.of("Contents"), pdf.context.register(pdf.context.flateStream(operators)));
}

function addAnnotations(pdf: PDFDocument, page: PDFPage, annotations: Record<string, unknown>[]) {
  const refs = annotations.map((annotation) =>
    pdf.context.register(pdf.context.obj({ Type: "Annot", F: 4, ...annotation } as never)),
  );
  page.node.set(PDFName.of("Annots"), pdf.context.obj(refs));
  return refs;
}

/** Where the form page puts its fields and its link, in PDF points (y upwards). */
const TICKED_BOX = [100, 600, 140, 640];
const LINK = [200, 500, 400, 540];
const EMPTY_FIELD = [100, 400, 300, 430];

/**
 * Two pages of one form, the second turned a quarter: a ticked check box, a link with a blue
 * border and an empty text field with a green frame, none of them with an appearance stream.
 */
async function formPdf(): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const fields = PDFArray.withContext(pdf.context);
  for (const rotate of [0, 90]) {
    const page = pdf.addPage(PAGE);
    if (rotate) page.node.set(PDFName.of("Rotate"), pdf.context.obj(rotate));
    setContents(pdf, page, "BT /F1 12 Tf ET");
    const refs = addAnnotations(pdf, page, [
      {
        Subtype: "Widget",
        FT: "Btn",
        T: `agree${rotate}`,
        V: "Yes",
        AS: "Yes",
        Rect: TICKED_BOX,
        MK: { BC: [0, 0, 0] },
      },
      {
        Subtype: "Link",
        Rect: LINK,
        Border: [0, 0, 3],
        C: [0, 0, 1],
        A: { S: "URI", URI: pdf.context.obj("https://example.org/") },
      },
      {
        Subtype: "Widget",
        FT: "Tx",
        T: `name${rotate}`,
        Rect: EMPTY_FIELD,
        MK: { BC: [0, 0.6, 0] },
        BS: { W: 2 },
        DA: pdf.context.obj("/Helv 12 Tf 0 g"),
      },
    ]);
    fields.push(refs[0]);
    fields.push(refs[2]);
  }
  pdf.catalog.set(PDFName.of("AcroForm"), pdf.context.obj({ Fields: fields }));
  return pdf.save();
}

/** A function-based shading over `area`, red growing left to right and green bottom to top. */
function shading(pdf: PDFDocument, area: number[], fn: unknown) {
  const [x, y, w, h] = area;
  return pdf.context.obj({
    ShadingType: 1,
    ColorSpace: "DeviceRGB",
    Domain: [0, 1, 0, 1],
    Matrix: [w, 0, 0, h, x, y],
    Function: fn as never,
  });
}

const SHADED = [100, 300, 400, 300];

/**
 * Page 1 is drawn whole: a function-based shading the engine reads. Page 2's shading has a
 * function that is none, page 3's picture is no JPEG at all, and page 3 also carries a radio
 * button whose group's choice cannot be shown without its appearance; page 4's text is in a
 * font that cannot be read.
 */
async function undrawnPdf(): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const calculator = pdf.context.register(
    pdf.context.stream("{ 0.5 }", {
      FunctionType: 4,
      Domain: [0, 1, 0, 1],
      Range: [0, 1, 0, 1, 0, 1],
    }),
  );
  const [x, y, w, h] = SHADED;
  const painted = `q ${x} ${y} ${w} ${h} re W n /Sh0 sh Q`;
  for (const fn of [calculator, pdf.context.obj(7)]) {
    const page = pdf.addPage(PAGE);
    page.node.set(
      PDFName.of("Resources"),
      pdf.context.obj({ Shading: { Sh0: shading(pdf, SHADED, fn) } }),
    );
    setContents(pdf, page, painted);
  }
  const page = pdf.addPage(PAGE);
  const broken = pdf.context.register(
    PDFRawStream.of(
      pdf.context.obj({
        Type: "XObject",
        Subtype: "Image",
        Width: 64,
        Height: 64,
        ColorSpace: "DeviceRGB",
        BitsPerComponent: 8,
        Filter: "DCTDecode",
      }),
      new Uint8Array(400).fill(0x5a),
    ),
  );
  page.node.set(PDFName.of("Resources"), pdf.context.obj({ XObject: { Im0: broken } }));
  setContents(pdf, page, `q 200 0 0 200 100 400 cm /Im0 Do Q`);
  const group = pdf.context.register(
    pdf.context.obj({ FT: "Btn", Ff: 1 << 15, T: "size", V: "L" }),
  );
  const [radio] = addAnnotations(pdf, page, [
    { Subtype: "Widget", Parent: group, Rect: [100, 200, 130, 230], MK: { BC: [0, 0, 0] } },
  ]);
  pdf.context.lookup(group, PDFDict).set(PDFName.of("Kids"), pdf.context.obj([radio]));
  pdf.catalog.set(PDFName.of("AcroForm"), pdf.context.obj({ Fields: [group] }));
  // A composite font without the font it is made of cannot be read at all.
  const textPage = pdf.addPage(PAGE);
  textPage.node.set(
    PDFName.of("Resources"),
    pdf.context.obj({
      Font: { F1: { Type: "Font", Subtype: "Type0", BaseFont: "Lost", Encoding: "Identity-H" } },
    }),
  );
  setContents(pdf, textPage, "BT /F1 24 Tf 100 700 Td <00410042> Tj ET");
  return pdf.save();
}

/** Page `n` as poppler draws it at 1 pixel a point, read at points given on the page as displayed. */
function pageAtPoints(bytes: Uint8Array, n: number) {
  const { width, height, at: pixel } = popplerPage(bytes, n, { dpi: 72 });
  const at = (x: number, y: number) => pixel(x, y) as Rgb;
  /** Pixels of a rectangle (left, top, right, bottom on the page as displayed) matching `test`. */
  const share = (rect: number[], test: (rgb: Rgb) => boolean) => {
    let hits = 0;
    let all = 0;
    for (let y = Math.ceil(rect[1]); y < Math.floor(rect[3]); y++) {
      for (let x = Math.ceil(rect[0]); x < Math.floor(rect[2]); x++) {
        if (test(at(x, y))) hits++;
        all++;
      }
    }
    return hits / all;
  };
  return { width, height, at, share };
}

/** A rectangle in PDF points as displayed (left, top, right, bottom), upright or turned 90°. */
function displayed(rect: number[], rotate: 0 | 90): number[] {
  const [x1, y1, x2, y2] = rect;
  return rotate === 0 ? [x1, PAGE[1] - y2, x2, PAGE[1] - y1] : [y1, x1, y2, x2];
}

/** The rectangle `inset` points in from each side; a negative inset grows it. */
const inset = ([l, t, r, b]: number[], by: number) => [l + by, t + by, r - by, b - by];

const dark = ([r, g, b]: Rgb) => r < 100 && g < 100 && b < 100;
const blue = ([r, g, b]: Rgb) => b > 160 && r < 100 && g < 100;
const green = ([r, g, b]: Rgb) => g > 90 && r < 80 && b < 80;
const white = ([r, g, b]: Rgb) => r > 235 && g > 235 && b > 235;

async function burnAndSave(session: AppSession) {
  const { page } = session;
  await page.getByRole("button", { name: /^Burn \(\d+\)$/ }).click();
  await page.getByRole("button", { name: "Burned ✓" }).waitFor();
  await page.getByRole("button", { name: "Export" }).first().click();
  await page.getByRole("button", { name: "Save to Files" }).click();
  return (await session.nextDownload()).bytes;
}

/**
 * Whether the first page on display carries a notice, once its drawing is in: the page canvas
 * takes the raster's size (a letter page at scale 2) as the notice is set, and React shows it
 * by the next frames.
 */
async function firstPageNoticed(page: Page): Promise<boolean> {
  await page.waitForFunction(
    () => document.querySelector<HTMLCanvasElement>("[data-testid=page-canvas]")?.width === 1224,
  );
  await page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );
  return (await page.getByTestId("undrawn-notice").count()) > 0;
}

/** The page on display comes to carry a notice that matches `text`; its whole text. */
async function noticeOn(page: Page, text: RegExp): Promise<string> {
  const notice = page.getByTestId("undrawn-notice").filter({ hasText: text });
  await notice.waitFor({ timeout: 30_000 });
  return notice.innerText();
}

describe("a form whose fields and link have no appearance streams", () => {
  it("burns the tick, the field's frame and the link's border in place on upright and turned pages", async () => {
    const source = await formPdf();
    const session = await openApp(browser);
    await dropFile(session.page, "form.pdf", "application/pdf", source);
    await waitForStudio(session.page);
    expect(await firstPageNoticed(session.page)).toBe(false);
    const burned = await burnAndSave(session);
    await session.page.getByRole("dialog").waitFor();
    expect(await session.page.getByTestId("undrawn-pages").count()).toBe(0);
    await finish(session);

    for (const [n, rotate] of [
      [1, 0],
      [2, 90],
    ] as const) {
      const drawn = pageAtPoints(burned, n);
      const where = `page ${n}`;
      expect([drawn.width, drawn.height]).toEqual(rotate ? [792, 612] : [612, 792]);
      // The tick: dark ink in the middle of the box, and a frame round it.
      const box = displayed(TICKED_BOX, rotate);
      expect(drawn.share(inset(box, 8), dark), `${where}: tick`).toBeGreaterThan(0.08);
      const inked = (rgb: Rgb) => !white(rgb);
      // (pdf.js strokes the box's own 1-point frame on its edge: one row of the two inked.)
      const frame = [box[0], box[1] - 1.5, box[2], box[1] + 1.5];
      expect(drawn.share(frame, inked), `${where}: frame`).toBeGreaterThan(0.4);
      // The link: a blue border 3 points wide, nothing inside it.
      const link = displayed(LINK, rotate);
      // (Poppler shrinks the burned raster by half, which blurs each edge by half a pixel.)
      expect(
        drawn.share([link[0], link[1] + 0.5, link[2], link[1] + 3], blue),
        where,
      ).toBeGreaterThan(0.8);
      expect(
        drawn.share([link[0] + 0.5, link[1], link[0] + 3, link[3]], blue),
        where,
      ).toBeGreaterThan(0.8);
      expect(drawn.share(inset(link, 5), white), `${where}: inside the link`).toBe(1);
      // The field: a green frame 2 points wide, white inside.
      const field = displayed(EMPTY_FIELD, rotate);
      expect(
        drawn.share([field[0], field[3] - 1.5, field[2], field[3]], green),
        where,
      ).toBeGreaterThan(0.8);
      expect(drawn.share(inset(field, 4), white), `${where}: inside the field`).toBe(1);
      // Outside every annotation the page stays white.
      expect(drawn.share([420, 20, 600, 100], white), `${where}: margin`).toBe(1);
    }
  });
});

describe("a PDF with a shading, a picture and a font the engine cannot read", () => {
  it("names them on their pages in the studio and the result dialog, and nothing on the page drawn whole", async () => {
    const source = await undrawnPdf();
    const session = await openApp(browser);
    const { page } = session;
    await dropFile(page, "undrawn.pdf", "application/pdf", source);
    await waitForStudio(page);

    expect(await firstPageNoticed(page)).toBe(false);
    await page.getByRole("button", { name: "Next page" }).click();
    expect(await noticeOn(page, /a shaded area/)).toMatch(/burned copy differs on this page/);
    await page.getByRole("button", { name: "Next page" }).click();
    const third = await noticeOn(page, /a picture/);
    expect(third).toMatch(/a picture and a form field's value/);
    expect(third).not.toMatch(/shaded/);
    await page.getByRole("button", { name: "Next page" }).click();
    expect(await noticeOn(page, /font/)).toMatch(
      /^Not drawn here: text in a font that did not load\./,
    );

    const burned = await burnAndSave(session);
    const dialog = page.getByTestId("undrawn-pages");
    expect(await dialog.innerText()).toContain("Compare before sharing");
    expect(await dialog.locator("li").allInnerTexts()).toEqual([
      "Page 2: a shaded area",
      "Page 3: a picture and a form field's value",
      "Page 4: text in a font that did not load",
    ]);
    // The burned pages on display keep their notice while the burn is current.
    await page.getByRole("button", { name: "Close" }).click();
    await noticeOn(page, /text in a font that did not load/);
    await finish(session);

    // Page 1's shading is in the burn as poppler draws it from the source.
    const [burnedShade, sourceShade] = [pageAtPoints(burned, 1), pageAtPoints(source, 1)];
    for (const [px, py] of [
      [150, 350],
      [450, 350],
      [300, 450],
      [150, 150 + 300],
    ]) {
      const [a, b] = [burnedShade.at(px, py), sourceShade.at(px, py)];
      a.forEach((channel, c) => expect(Math.abs(channel - b[c]), `${px},${py}`).toBeLessThan(24));
    }
    // The radio button without its appearance still shows where it is.
    const radio = pageAtPoints(burned, 3);
    expect(radio.share([100, 792 - 230, 130, 792 - 200], dark)).toBeGreaterThan(0.05);
  });
});

/** Where the notes page puts its annotations, in PDF points (y upwards). */
const COMMENT = [100, 600, 300, 700];
const ATTACHMENT = [400, 600, 430, 650];
const BEVELED_LINK = [100, 400, 300, 440];
const INSET_FIELD = [100, 300, 300, 340];
const TYPE3_SQUARE = [100, 600, 140, 640];

/**
 * Page 1: a green comment and a paper-clip attachment, neither with an appearance, a link with
 * a raised blue border and a field with a pressed-in red one. Page 2: text in a Type3 font whose
 * glyph is a black square over text in a font that cannot be read. Page 3, turned a quarter:
 * a green note.
 */
async function notesPdf(): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const { context } = pdf;
  const page = pdf.addPage(PAGE);
  setContents(pdf, page, "");
  const attached = context.register(context.flateStream("attached", { Type: "EmbeddedFile" }));
  const [, , , field] = addAnnotations(pdf, page, [
    {
      Subtype: "Text",
      Rect: COMMENT,
      Name: "Comment",
      C: [0, 0.8, 0],
      Contents: PDFString.of("a comment"),
    },
    {
      Subtype: "FileAttachment",
      Rect: ATTACHMENT,
      Name: "Paperclip",
      C: [0, 0, 1],
      FS: { Type: "Filespec", F: PDFString.of("a.txt"), EF: { F: attached } },
    },
    {
      Subtype: "Link",
      Rect: BEVELED_LINK,
      BS: { W: 4, S: "B" },
      C: [0, 0, 1],
      A: { S: "URI", URI: PDFString.of("https://example.org/") },
    },
    {
      Subtype: "Widget",
      FT: "Tx",
      T: PDFString.of("name"),
      Rect: INSET_FIELD,
      MK: { BC: [0.6, 0, 0] },
      BS: { W: 4, S: "I" },
      DA: PDFString.of("/Helv 12 Tf 0 g"),
    },
  ]);
  pdf.catalog.set(PDFName.of("AcroForm"), context.obj({ Fields: [field] }));

  const glyph = context.register(
    context.flateStream("1000 0 d0 0 0 1000 1000 re f BT /G1 800 Tf 0 100 Td <00410042> Tj ET"),
  );
  const textPage = pdf.addPage(PAGE);
  textPage.node.set(
    PDFName.of("Resources"),
    context.obj({
      Font: {
        T3: {
          Type: "Font",
          Subtype: "Type3",
          FontBBox: [0, 0, 1000, 1000],
          FontMatrix: [0.001, 0, 0, 0.001, 0, 0],
          CharProcs: { square: glyph },
          Encoding: { Type: "Encoding", Differences: [65, "square"] },
          FirstChar: 65,
          LastChar: 65,
          Widths: [1000],
          // A composite font without the font it is made of cannot be read at all.
          Resources: {
            Font: {
              G1: { Type: "Font", Subtype: "Type0", BaseFont: "Lost", Encoding: "Identity-H" },
            },
          },
        },
      },
    }),
  );
  const [x, y] = TYPE3_SQUARE;
  setContents(pdf, textPage, `BT /T3 40 Tf ${x} ${y} Td (A) Tj ET`);

  const turned = pdf.addPage(PAGE);
  turned.node.set(PDFName.of("Rotate"), context.obj(90));
  setContents(pdf, turned, "");
  addAnnotations(pdf, turned, [{ Subtype: "Text", Rect: COMMENT, Name: "Note", C: [0, 0.8, 0] }]);
  return pdf.save();
}

/** Near `rgb`, channel by channel. */
const near =
  (rgb: Rgb, by = 40) =>
  (pixel: Rgb) =>
    pixel.every((channel, c) => Math.abs(channel - rgb[c]) <= by);

describe("a PDF with notes, raised and pressed-in borders, and a Type3 font that shows a lost font", () => {
  it("burns the notes' icons and both shades of each border, and names the lost font's page alone", async () => {
    const source = await notesPdf();
    // Poppler draws the Type3 glyph's square, so the font itself is sound.
    expect(pageAtPoints(source, 2).share(displayed(TYPE3_SQUARE, 0), dark)).toBeGreaterThan(0.9);

    const session = await openApp(browser);
    const { page } = session;
    await dropFile(page, "notes.pdf", "application/pdf", source);
    await waitForStudio(page);
    expect(await firstPageNoticed(page)).toBe(false);
    await page.getByRole("button", { name: "Next page" }).click();
    expect(await noticeOn(page, /font/)).toMatch(
      /^Not drawn here: text in a font that did not load\./,
    );
    const burned = await burnAndSave(session);
    expect(await page.getByTestId("undrawn-pages").locator("li").allInnerTexts()).toEqual([
      "Page 2: text in a font that did not load",
    ]);
    await finish(session);

    const drawn = pageAtPoints(burned, 1);
    // The comment's icon: its own green, in the icon's square at the rectangle's upper left,
    // and nothing over the rest of the rectangle.
    const [left, top] = displayed(COMMENT, 0);
    const green = near([0, 204, 0]);
    expect(drawn.share([left, top, left + 22, top + 22], green), "comment").toBeGreaterThan(0.1);
    expect(drawn.share([left + 30, top + 30, left + 200, top + 100], white)).toBe(1);
    const clip = displayed(ATTACHMENT, 0);
    expect(drawn.share(clip, near([0, 0, 255])), "attachment").toBeGreaterThan(0.05);

    // A raised border: lit above and on the left, dark below and on the right; pressed in, the
    // reverse. Each band is 4 points wide; the rows next to the corners are left out.
    const bands = (rect: number[]) => {
      const [l, t, r, b] = displayed(rect, 0);
      return {
        top: [l + 6, t + 1, r - 6, t + 3],
        left: [l + 1, t + 6, l + 3, b - 6],
        bottom: [l + 6, b - 3, r - 6, b - 1],
        right: [r - 3, t + 6, r - 1, b - 6],
      };
    };
    /** The border of `rect` in `upperLeft` along its top and left, `lowerRight` along the rest. */
    const expectShades = (
      name: string,
      rect: Parameters<typeof bands>[0],
      upperLeft: ReturnType<typeof near>,
      lowerRight: ReturnType<typeof near>,
    ) => {
      const sides = bands(rect);
      for (const side of ["top", "left"] as const) {
        expect(drawn.share(sides[side], upperLeft), `${name} ${side}`).toBeGreaterThan(0.9);
      }
      for (const side of ["bottom", "right"] as const) {
        expect(drawn.share(sides[side], lowerRight), `${name} ${side}`).toBeGreaterThan(0.9);
      }
    };
    expectShades("link", BEVELED_LINK, near([128, 128, 255], 30), near([0, 0, 128], 30));
    expectShades("field", INSET_FIELD, near([77, 0, 0], 30), near([204, 128, 128], 30));
    expect(drawn.share(inset(displayed(BEVELED_LINK, 0), 6), white)).toBe(1);

    // The Type3 glyph's square is burned; only the text inside it is lost.
    expect(pageAtPoints(burned, 2).share(displayed(TYPE3_SQUARE, 0), dark)).toBeGreaterThan(0.9);

    // On the turned page the note hangs level from its rectangle's upper-left corner, which
    // the turn puts at (700, 100); an icon turned with the page would lie left of that point.
    const turned = pageAtPoints(burned, 3);
    expect(turned.share([700, 100, 722, 122], green), "turned note").toBeGreaterThan(0.1);
    expect(turned.share([670, 95, 699, 130], white), "left of the turned note").toBe(1);
  });
});
