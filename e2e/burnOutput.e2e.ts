import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFDocument, PDFName, PDFString, StandardFonts } from "pdf-lib";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { RedactionBox } from "../src/model/records";
import { customBox } from "../src/model/records.testing";
import { browserForTests, openIsolatedPage } from "./browser";
import { callInPage, servePage, type PageServer } from "./support/pageServer";
import { popplerPage, popplerText } from "./support/poppler";

const HARNESS = "/e2e/burn/writerHarness.ts";
const PRODUCER = "Velmora Studio Engine v1.0 (100% Cryptographically Sanitized On-Device)";
const SECRETS = [
  "SECRET-4716-2093",
  "FIELD-SECRET-55",
  "secret-link",
  "CHROME-SECRET-8406",
  "Hidden Title",
  "Hidden Author",
];

/** The ways a PDF writer may spell a text: as is, in hex, and as UTF-16 in hex. */
function spellings(text: string): string[] {
  const hex = Buffer.from(text, "latin1").toString("hex");
  const utf16 = Buffer.from(text, "utf16le").swap16().toString("hex");
  return [text, hex, hex.toUpperCase(), utf16, utf16.toUpperCase()];
}

function box(
  page: number,
  bbox: RedactionBox["bbox"],
  style: RedactionBox["style"] = "blackout",
): RedactionBox {
  return customBox({ id: `b${page}-${bbox.x}`, label: "Zone", bbox, page, style });
}

// Letter page, points from the bottom-left: the percent box of a rectangle given in points.
const letterBox = (page: number, x0: number, y0: number, x1: number, y1: number) =>
  box(page, {
    x: (x0 / 612) * 100,
    y: ((792 - y1) / 792) * 100,
    w: ((x1 - x0) / 612) * 100,
    h: ((y1 - y0) / 792) * 100,
  });

const BOXES = [
  letterBox(1, 60, 680, 420, 730), // the account number
  letterBox(1, 60, 580, 320, 640), // the form field
  box(3, { x: 0, y: 0, w: 100, h: 30 }), // the Chromium-printed line
  letterBox(9, 60, 680, 420, 730), // a page the document does not have
];

async function makeFixturePdf(page: Page): Promise<Uint8Array> {
  await page.setContent(
    `<p style="font: 20px sans-serif">Printed CHROME-SECRET-8406 by Chromium</p>`,
  );
  const printed = await PDFDocument.load(await page.pdf({ format: "Letter" }));
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const first = pdf.addPage([612, 792]);
  first.drawText("Account SECRET-4716-2093", { x: 72, y: 700, size: 18, font });
  const field = pdf.getForm().createTextField("account");
  field.setText("FIELD-SECRET-55");
  field.addToPage(first, { x: 72, y: 600, width: 220, height: 28, font });
  const link = pdf.context.register(
    pdf.context.obj({
      Type: "Annot",
      Subtype: "Link",
      Rect: [72, 500, 300, 520],
      Border: [0, 0, 0],
      A: { Type: "Action", S: "URI", URI: PDFString.of("https://example.invalid/secret-link") },
    }),
  );
  first.node.set(
    PDFName.of("Annots"),
    pdf.context.obj([...(first.node.Annots()?.asArray() ?? []), link]),
  );
  pdf.addPage([612, 792]).drawText("Nothing to hide here", { x: 72, y: 700, size: 18, font });
  const [copied] = await pdf.copyPages(printed, [0]);
  pdf.addPage(copied);
  pdf.setTitle("Hidden Title");
  pdf.setAuthor("Hidden Author");
  pdf.setSubject("Hidden Subject");
  pdf.setKeywords(["hidden", "keywords"]);
  return pdf.save();
}

/** One page of a PDF rendered by poppler at 144 dpi (the burn's own pixel size). */
const renderPage = (file: string, pageNumber: number) =>
  popplerPage(file, pageNumber, { dpi: 144 });
const renderBytes = (file: string, pageNumber: number) => renderPage(file, pageNumber).pixels;

function pngChunkTypes(bytes: Buffer): string[] {
  const types: string[] = [];
  expect([...bytes.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  for (let p = 8; p < bytes.length;) {
    const length = bytes.readUInt32BE(p);
    types.push(bytes.subarray(p + 4, p + 8).toString("latin1"));
    p += 12 + length;
  }
  return types;
}

function jpegMarkers(bytes: Buffer): number[] {
  const markers: number[] = [];
  for (let p = 2; p + 4 < bytes.length && bytes[p] === 0xff; p += 2 + bytes.readUInt16BE(p + 2)) {
    markers.push(bytes[p + 1]);
    if (bytes[p + 1] === 0xda) break;
  }
  return markers;
}

function exifTags(file: string): Record<string, unknown> {
  return JSON.parse(execFileSync("exiftool", ["-j", "-G", "-a", file]).toString())[0];
}

describe("burned output bytes", () => {
  const browser = browserForTests();
  let dev: PageServer;
  let page: Page;
  let dir: string;
  let fixture: Uint8Array;
  let photo: Buffer;
  const burnedFiles = new Map<string, string>();

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "velmora-burn-"));
    dev = await servePage({ kind: "source" });
    page = (await openIsolatedPage(browser)).page;
    fixture = await makeFixturePdf(page);
    const fixtureFile = join(dir, "fixture.pdf");
    writeFileSync(fixtureFile, fixture);
    execFileSync("qpdf", ["--qdf", "--object-streams=disable", fixtureFile, `${fixtureFile}.qdf`]);
    const source = readFileSync(`${fixtureFile}.qdf`).toString("latin1");
    // the source really holds what the burn must drop (the Chromium line is glyph ids only)
    expect(
      SECRETS.filter((secret) => !spellings(secret).some((form) => source.includes(form))),
    ).toEqual(["CHROME-SECRET-8406"]);
    expect(popplerText(fixtureFile)).toContain("CHROME-SECRET-8406");
    await page.goto(dev.url);
    const photoFile = join(dir, "photo.jpg");
    execFileSync("convert", ["-size", "120x80", "gradient:#ff2000-#0030ff", photoFile]);
    execFileSync("exiftool", [
      "-q",
      "-overwrite_original",
      "-GPSLatitude=51.5",
      "-GPSLatitudeRef=N",
      "-GPSLongitude=0.12",
      "-GPSLongitudeRef=W",
      "-Make=VelmoraCam",
      "-ImageDescription=secret description",
      "-XMP-dc:Creator=Hidden Photographer",
      photoFile,
    ]);
    photo = readFileSync(photoFile);
    expect(
      Object.keys(exifTags(photoFile)).some((k) => k.startsWith("GPS") || k.includes(":GPS")),
    ).toBe(true);
  });
  afterAll(async () => {
    await dev?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  describe.each([
    { path: "PNG image data embedded as it stands", encoding: "png" },
    { path: "rows filtered and deflated in workers", encoding: "pixels" },
  ])("a PDF burn, $path", ({ encoding }) => {
    let file: string;
    let qdf: string;
    let textItems: number;
    let progress: string[];

    beforeAll(async () => {
      const reply = await callInPage<{
        pdf: string;
        type: string;
        progress: string[];
        textItems: number;
      }>(page, HARNESS, "burnFixturePdf", Buffer.from(fixture).toString("base64"), BOXES, encoding);
      expect(reply.type).toBe("application/pdf");
      ({ textItems, progress } = reply);
      file = join(dir, `burned-${encoding}.pdf`);
      burnedFiles.set(`${encoding}, as is`, file);
      writeFileSync(file, Buffer.from(reply.pdf, "base64"));
      execFileSync("qpdf", ["--qdf", "--object-streams=disable", file, `${file}.qdf`]);
      qdf = readFileSync(`${file}.qdf`).toString("latin1");
    });

    it("has one image page per source page at the source size, in order", async () => {
      expect(progress).toEqual(["1/3", "2/3", "3/3"]);
      const out = await PDFDocument.load(readFileSync(file), { updateMetadata: false });
      expect(out.getPages().map((p) => [p.getWidth(), p.getHeight()])).toEqual([
        [612, 792],
        [612, 792],
        [612, 792],
      ]);
      const images = qdf.match(/\/Subtype \/Image/g) ?? [];
      expect(images).toHaveLength(3);
      expect(qdf.match(/\/Width 1224/g)).toHaveLength(3);
      expect(qdf.match(/\/Height 1584/g)).toHaveLength(3);
    });

    it("keeps no text, fonts, annotations, form fields or covered characters", () => {
      expect(textItems).toBe(0);
      expect(popplerText(file).replace(/\s/g, "")).toBe("");
      // pdf-lib writes empty /Font and /Annots entries on every page; nothing may fill them
      expect(/\/Annots \[\s*[^\s\]]/.test(qdf)).toBe(false);
      expect(/\/Font <<\s*[^\s>]/.test(qdf)).toBe(false);
      const keys = [
        "/FontDescriptor",
        "/FontFile",
        "/Type /Font",
        "/AcroForm",
        "/Widget",
        "/URI",
        "/Outlines",
        "/Metadata",
      ];
      expect(keys.filter((key) => qdf.includes(key))).toEqual([]);
      expect(
        SECRETS.filter((secret) => spellings(secret).some((form) => qdf.includes(form))),
      ).toEqual([]);
    });

    it("writes only the fixed producer and creator with both dates at the epoch", async () => {
      const out = await PDFDocument.load(readFileSync(file), { updateMetadata: false });
      expect(out.getProducer()).toBe(PRODUCER);
      expect(out.getCreator()).toBe("Velmora Studio");
      expect(out.getTitle() ?? "").toBe("");
      expect(out.getAuthor() ?? "").toBe("");
      expect(out.getSubject() ?? "").toBe("");
      expect(out.getKeywords() ?? "").toBe("");
      expect(out.getCreationDate()?.getTime()).toBe(0);
      expect(out.getModificationDate()?.getTime()).toBe(0);
    });

    it("shows black where the boxes were, and nothing of them on other pages", () => {
      const first = renderPage(file, 1);
      expect([first.width, first.height]).toEqual([1224, 1584]);
      // inside the account box (points 60..420 by 680..730 are pixels 120..840 by 124..224)
      for (let y = 130; y < 220; y += 7)
        for (let x = 125; x < 835; x += 11) expect(first.at(x, y)).toEqual([0, 0, 0]);
      // a page-9 box and page 1's boxes never reach page 2: its area right of the text is white
      const second = renderPage(file, 2);
      for (let y = 130; y < 220; y += 7)
        for (let x = 520; x < 835; x += 11) expect(second.at(x, y)).toEqual([255, 255, 255]);
      expect(second.at(150, 170)).not.toEqual([255, 255, 255]); // its own text is kept
      const third = renderPage(file, 3);
      for (let y = 5; y < 470; y += 13)
        for (let x = 5; x < 1220; x += 17) expect(third.at(x, y)).toEqual([0, 0, 0]);
    });
  });

  it.each(["no workers", "workers that fail to load", "no stream compressor"])(
    "still burns where the platform has %s",
    async (environment) => {
      const reply = await callInPage<{ pdf: string; textItems: number }>(
        page,
        HARNESS,
        "burnFixturePdf",
        Buffer.from(fixture).toString("base64"),
        BOXES,
        "pixels",
        environment,
      );
      expect(reply.textItems).toBe(0);
      const file = join(dir, `burned-${environment.replace(/ /g, "-")}.pdf`);
      writeFileSync(file, Buffer.from(reply.pdf, "base64"));
      burnedFiles.set(`pixels, ${environment}`, file);
    },
  );

  it("shows the same pixels whichever way the pages were encoded", () => {
    const reference = burnedFiles.get("pixels, as is")!;
    expect([...burnedFiles.keys()].sort()).toEqual([
      "pixels, as is",
      "pixels, no stream compressor",
      "pixels, no workers",
      "pixels, workers that fail to load",
      "png, as is",
    ]);
    for (let pageNumber = 1; pageNumber <= 3; pageNumber++) {
      const expected = renderBytes(reference, pageNumber);
      for (const [name, file] of burnedFiles) {
        expect({ name, pageNumber, same: renderBytes(file, pageNumber).equals(expected) }).toEqual({
          name,
          pageNumber,
          same: true,
        });
      }
    }
  });

  it("burns each time with its own boxes on workers started ahead, also after a failed burn", async () => {
    const second = BOXES.filter((_, i) => i !== 0); // the account number left readable
    const reply = await callInPage<{ pdfs: string[]; failing: string }>(
      page,
      HARNESS,
      "burnWithWorkersStartedAhead",
      Buffer.from(fixture).toString("base64"),
      BOXES,
      second,
    );
    expect(reply.failing).toBe("stopped at page 2");
    const files = reply.pdfs.map((pdf, i) => {
      const file = join(dir, `ahead-${i}.pdf`);
      writeFileSync(file, Buffer.from(pdf, "base64"));
      return file;
    });
    // the first burn is the one every encoding shows; the others cover no account number
    const reference = burnedFiles.get("pixels, as is")!;
    for (let pageNumber = 1; pageNumber <= 3; pageNumber++)
      expect(renderBytes(files[0], pageNumber).equals(renderBytes(reference, pageNumber))).toBe(
        true,
      );
    for (const file of [files[1], files[2]]) {
      const first = renderPage(file, 1);
      let ink = 0;
      for (let y = 130; y < 220; y += 3)
        for (let x = 125; x < 835; x += 3) if (first.at(x, y)[0] < 128) ink++;
      expect(ink).toBeGreaterThan(20); // the account number's glyphs, not a box
      expect(ink).toBeLessThan(0.5 * 30 * 237);
      // the form field's box is still burned
      expect(first.at(200, 340)).toEqual([0, 0, 0]);
    }
    for (let pageNumber = 1; pageNumber <= 3; pageNumber++)
      expect(renderBytes(files[2], pageNumber).equals(renderBytes(files[1], pageNumber))).toBe(
        true,
      );
  });

  it("stops drawing a page at once when the burn is called off on it", async () => {
    // Page 2 is a quarter of a million small squares: seconds of drawing.
    const pdf = await PDFDocument.create();
    pdf.addPage([612, 792]).drawText("first page", { x: 72, y: 700, size: 12 });
    const heavy = pdf.addPage([612, 792]);
    const squares: string[] = [];
    for (let i = 0; i < 250_000; i++)
      squares.push(`${(i * 7) % 600} ${(i * 13) % 780} 0.6 0.6 re f`);
    heavy.node.set(
      PDFName.of("Contents"),
      pdf.context.register(pdf.context.flateStream(squares.join("\n"))),
    );
    const bytes = await pdf.save();
    const reply = await callInPage<{ drawMs: number; ended: string; endedAfterAbortMs: number }>(
      page,
      HARNESS,
      "abortDuringHeavyPage",
      Buffer.from(bytes).toString("base64"),
      2,
      150,
    );
    expect(reply.ended).toBe("AbortError");
    expect(reply.drawMs).toBeGreaterThan(1000);
    // A render that ran on to the page's end would take most of its drawing time after the abort.
    expect(reply.endedAfterAbortMs).toBeLessThan(reply.drawMs / 3);
  });

  it("paints mosaic, blur, colour and turned boxes the same in the encoding workers as on the page", async () => {
    const styled: RedactionBox[] = [
      box(1, { x: 8, y: 8, w: 40, h: 6 }, "mosaic"),
      box(1, { x: 8, y: 20, w: 40, h: 6 }, "blur"),
      { ...box(1, { x: 8, y: 30, w: 30, h: 5 }, "custom"), customColor: "#d03050" },
      box(2, { x: 80, y: 90, w: 30, h: 20, rotation: 30 }, "mosaic"), // past the corner
      box(3, { x: 20, y: 40, w: 50, h: 10, rotation: -12 }, "blur"),
    ];
    const burned = new Map<string, string>();
    // As is, page 1 goes to a worker as a bitmap and page 2 as its pixels, each way being timed
    // once on a real page before the quicker is kept; the last page is painted here.
    for (const [encoding, environment] of [
      ["pixels", "as is"],
      ["pixels", "no workers"],
      ["png", "as is"],
    ] as const) {
      const reply = await callInPage<{ pdf: string }>(
        page,
        HARNESS,
        "burnFixturePdf",
        Buffer.from(fixture).toString("base64"),
        styled,
        encoding,
        environment,
      );
      const file = join(dir, `styled-${encoding}-${environment.replace(/ /g, "-")}.pdf`);
      writeFileSync(file, Buffer.from(reply.pdf, "base64"));
      burned.set(`${encoding}, ${environment}`, file);
    }
    for (let pageNumber = 1; pageNumber <= 3; pageNumber++) {
      const expected = renderBytes(burned.get("pixels, no workers")!, pageNumber);
      for (const [name, file] of burned) {
        expect({ name, pageNumber, same: renderBytes(file, pageNumber).equals(expected) }).toEqual({
          name,
          pageNumber,
          same: true,
        });
      }
    }
    // The boxes were painted at all: page 1's colour box is the chosen colour.
    const first = renderPage(burned.get("pixels, as is")!, 1);
    expect(first.at(Math.round(1224 * 0.2), Math.round(1584 * 0.325))).toEqual([0xd0, 0x30, 0x50]);
  });

  it("keeps a page too large for scale 2 at its full size in points, holding the clamped raster", async () => {
    const big = await PDFDocument.create();
    big.addPage([3000, 3000]).drawText("Oversized", { x: 100, y: 2800, size: 120 });
    const reply = await callInPage<{ pdf: string }>(
      page,
      HARNESS,
      "burnFixturePdf",
      Buffer.from(await big.save()).toString("base64"),
      [box(1, { x: 0, y: 0, w: 50, h: 10 })],
      "pixels",
    );
    const file = join(dir, "big.pdf");
    writeFileSync(file, Buffer.from(reply.pdf, "base64"));
    const out = await PDFDocument.load(readFileSync(file), { updateMetadata: false });
    expect(out.getPages().map((p) => [p.getWidth(), p.getHeight()])).toEqual([[3000, 3000]]);
    execFileSync("qpdf", ["--qdf", "--object-streams=disable", file, `${file}.qdf`]);
    const qdf = readFileSync(`${file}.qdf`).toString("latin1");
    expect(qdf).toMatch(/\/Width 4000\s/);
    expect(qdf).toMatch(/\/Height 4000\s/);
  });

  it("hashes the burned PDF it hands out and certifies that digest", async () => {
    const reply = await callInPage<{
      output: string;
      filename: string;
      redactedSha256: string;
      totalBoxesApplied: number;
      certificateJson: string;
      progress: string[];
      committed: { kind: string; pages: number };
    } | null>(
      page,
      HARNESS,
      "burnSequencePdf",
      Buffer.from(fixture).toString("base64"),
      BOXES,
      'Acme "Audit"',
    );
    expect(reply).not.toBeNull();
    const bytes = Buffer.from(reply!.output, "base64");
    const digest = createHash("sha256").update(bytes).digest("hex");
    expect(reply!.redactedSha256).toBe(digest);
    const certificate = JSON.parse(reply!.certificateJson);
    expect(certificate.document.sanitized_sha256).toBe(digest);
    expect(certificate.certified_by).toBe('Acme "Audit"');
    expect(certificate.redaction_metrics.total_redactions_applied).toBe(4);
    expect(reply!.filename).toBe("sanitized_statement.pdf");
    expect(reply!.committed).toEqual({ kind: "pdf", pages: 3 });
    expect(reply!.progress).toEqual([
      "",
      "Destructively burning PDF vector streams & scrub metadata...",
      "Purging glyph vectors on page 1 of 3...",
      "Purging glyph vectors on page 2 of 3...",
      "Purging glyph vectors on page 3 of 3...",
      "",
    ]);
    const file = join(dir, "sequence.pdf");
    writeFileSync(file, bytes);
    expect(popplerText(file).replace(/\s/g, "")).toBe("");
  });

  it("writes a burned photo as PNG with only image chunks and none of the source metadata", async () => {
    const reply = await callInPage<{
      output: string;
      type: string;
      width: number;
      height: number;
      samples: number[][];
    }>(
      page,
      HARNESS,
      "burnFixturePhoto",
      photo.toString("base64"),
      [box(1, { x: 25, y: 25, w: 50, h: 50 })],
      "image/png",
      [
        [60, 40],
        [5, 5],
      ],
    );
    expect(reply.type).toBe("image/png");
    expect([reply.width, reply.height]).toEqual([120, 80]);
    expect(reply.samples[0]).toEqual([0, 0, 0, 255]);
    expect(reply.samples[1]).not.toEqual([0, 0, 0, 255]);
    const bytes = Buffer.from(reply.output, "base64");
    const types = pngChunkTypes(bytes);
    expect(types[0]).toBe("IHDR");
    expect(types.at(-1)).toBe("IEND");
    for (const type of ["tEXt", "zTXt", "iTXt", "eXIf", "tIME"]) expect(types).not.toContain(type);
    const file = join(dir, "burned.png");
    writeFileSync(file, bytes);
    const tags = Object.keys(exifTags(file));
    expect(
      tags.filter((k) => /^(EXIF|GPS|XMP|IPTC|MakerNotes)/.test(k) || k.includes("GPS")),
    ).toEqual([]);
    expect(bytes.toString("latin1")).not.toMatch(
      /secret description|Hidden Photographer|VelmoraCam/,
    );
  });

  it.each(["mosaic", "blur"] as const)(
    "leaves no see-through pixel inside a turned %s box of a burned photo",
    async (style) => {
      const reply = await callInPage<{ output: string; width: number; height: number }>(
        page,
        HARNESS,
        "burnFixturePhoto",
        photo.toString("base64"),
        [
          { ...box(1, { x: 20, y: 15, w: 45, h: 40, rotation: 30 }, style), id: "turned" },
          { ...box(1, { x: 55, y: 45, w: 35, h: 40, rotation: 45 }, style), id: "diagonal" },
        ],
        "image/png",
        [],
      );
      const file = join(dir, `turned-${style}.png`);
      writeFileSync(file, Buffer.from(reply.output, "base64"));
      // The photo is opaque, so every pixel of the output must be too, edges of the boxes included.
      const rgba = execFileSync("convert", [file, "-depth", "8", "rgba:-"], {
        maxBuffer: 16 * 1024 * 1024,
      });
      expect(rgba.length).toBe(reply.width * reply.height * 4);
      const seeThrough: number[] = [];
      for (let i = 3; i < rgba.length; i += 4) if (rgba[i] !== 255) seeThrough.push(rgba[i]);
      expect(seeThrough).toEqual([]);
    },
  );

  describe("a photo burn through the burn sequence", () => {
    let camera: Buffer;
    beforeAll(() => {
      const file = join(dir, "camera.jpg");
      const thumb = join(dir, "thumb.jpg");
      execFileSync("convert", ["-size", "160x120", "gradient:#20ff20-#2020ff", file]);
      execFileSync("convert", ["-size", "32x24", "xc:#ff0000", thumb]);
      execFileSync("exiftool", [
        "-q",
        "-overwrite_original",
        "-Orientation#=6",
        "-Make=VelmoraCam",
        "-GPSLatitude=51.5",
        "-GPSLatitudeRef=N",
        `-ThumbnailImage<=${thumb}`,
        file,
      ]);
      camera = readFileSync(file);
      const tags = exifTags(file);
      expect(tags["EXIF:ThumbnailImage"]).toBeDefined();
      expect(tags["EXIF:Orientation"]).toBe("Rotate 90 CW");
    });

    type PhotoReply = {
      output: string;
      type: string;
      filename: string;
      certificateJson: string;
      shown: string;
    };
    const burnPhoto = (strip: boolean) =>
      callInPage<PhotoReply | null>(
        page,
        HARNESS,
        "burnSequencePhoto",
        camera.toString("base64"),
        [box(1, { x: 25, y: 25, w: 50, h: 50 })],
        strip,
      );

    it("keeps only the sanitised camera segment when the metadata is kept", async () => {
      const reply = (await burnPhoto(false))!;
      expect(reply.type).toBe("image/jpeg");
      expect(reply.filename).toBe("sanitized_holiday.jpg");
      const bytes = Buffer.from(reply.output, "base64");
      expect([...bytes.subarray(0, 4)]).toEqual([0xff, 0xd8, 0xff, 0xe1]);
      expect(bytes.subarray(6, 12).toString("latin1")).toBe("Exif\0\0");
      expect(jpegMarkers(bytes).filter((m) => m === 0xe1)).toHaveLength(1);
      const file = join(dir, "kept.jpg");
      writeFileSync(file, bytes);
      const tags = exifTags(file);
      expect(tags["EXIF:Orientation"]).toBe("Horizontal (normal)");
      expect(tags["EXIF:Make"]).toBe("VelmoraCam");
      expect(tags["EXIF:ThumbnailImage"]).toBeUndefined();
      expect(JSON.parse(reply.certificateJson).redaction_metrics).toMatchObject({
        metadata_scrubbed: false,
        exif_gps_erased: false,
      });
    });

    it("writes a PNG without any of it when the metadata is stripped", async () => {
      const reply = (await burnPhoto(true))!;
      expect(reply.type).toBe("image/png");
      expect(reply.filename).toBe("sanitized_holiday.png");
      const file = join(dir, "stripped.png");
      writeFileSync(file, Buffer.from(reply.output, "base64"));
      const tags = Object.keys(exifTags(file));
      expect(tags.filter((k) => /^(EXIF|GPS|XMP|MakerNotes)/.test(k) || k.includes("GPS"))).toEqual(
        [],
      );
      expect(JSON.parse(reply.certificateJson).redaction_metrics).toMatchObject({
        metadata_scrubbed: true,
        exif_gps_erased: true,
      });
    });
  });

  it("encodes the JPEG for kept metadata with no metadata segment of its own", async () => {
    const reply = await callInPage<{ output: string; type: string; samples: number[][] }>(
      page,
      HARNESS,
      "burnFixturePhoto",
      photo.toString("base64"),
      [box(1, { x: 25, y: 25, w: 50, h: 50 })],
      "image/jpeg",
      [[60, 40]],
    );
    expect(reply.type).toBe("image/jpeg");
    const bytes = Buffer.from(reply.output, "base64");
    expect([...bytes.subarray(0, 2)]).toEqual([0xff, 0xd8]);
    expect(jpegMarkers(bytes)).not.toContain(0xe1);
    expect(bytes.toString("latin1")).not.toMatch(
      /secret description|Hidden Photographer|VelmoraCam|GPS/,
    );
    for (const channel of reply.samples[0].slice(0, 3)) expect(channel).toBeLessThan(8);
  });
});
