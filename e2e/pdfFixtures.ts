// PDFs made at test time: by pdf-lib, by Chromium's own printer, and by qpdf.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFDocument, PDFName, PDFString, StandardFonts, degrees } from "pdf-lib";
import type { Browser } from "playwright-core";

export interface FixturePage {
  size: [number, number];
  lines?: string[];
  rotate?: number;
}

/** Helvetica lines from the top-left margin, 14 pt apart. */
export async function textPdf(pages: FixturePage[]): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  for (const { size, lines = [], rotate } of pages) {
    const page = pdf.addPage(size);
    lines.forEach((line, i) =>
      page.drawText(line, { x: 50, y: size[1] - 60 - i * 14, size: 11, font }),
    );
    if (rotate) page.setRotation(degrees(rotate));
  }
  return pdf.save();
}

/** Prints HTML with Chromium: text with a real producer's fonts, runs and kerning. */
export async function chromiumPdf(browser: Browser, html: string): Promise<Uint8Array> {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.setContent(html);
    return await page.pdf({
      format: "A4",
      printBackground: true,
      margin: { top: "0", right: "0", bottom: "0", left: "0" },
    });
  } finally {
    await context.close();
  }
}

/** The file encrypted with qpdf (AES-256, a user password, so nothing opens without it). */
export function encryptedPdf(bytes: Uint8Array): Uint8Array {
  const dir = mkdtempSync(join(tmpdir(), "velmora-qpdf-"));
  try {
    writeFileSync(join(dir, "in.pdf"), bytes);
    execFileSync("qpdf", [
      "--encrypt",
      "user-secret",
      "owner-secret",
      "256",
      "--",
      join(dir, "in.pdf"),
      join(dir, "out.pdf"),
    ]);
    return readFileSync(join(dir, "out.pdf"));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/**
 * One Letter page whose content nests `depth` save-state operators (q) before closing them all
 * (Q): a file of a few kilobytes, once compressed, on which pdf.js's worker spends time growing
 * with the square of the depth.
 */
export async function nestedSaveStatePdf(depth: number): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const page = pdf.addPage([612, 792]);
  const content = "q\n".repeat(depth) + "0 0 1 1 re f\n" + "Q\n".repeat(depth);
  const stream = pdf.context.flateStream(content);
  page.node.set(PDFName.of("Contents"), pdf.context.register(stream));
  return pdf.save();
}

export const base64 = (bytes: Uint8Array) => Buffer.from(bytes).toString("base64");

/**
 * A page of text in a Type0 font whose codes go through the predefined CMap "UniJIS-UCS2-H"
 * (Adobe-Japan1), which the PDF names but does not carry: nothing can draw it without that
 * CMap. The glyphs are stand-ins, an embedded TrueType font addressed by CID, so no CJK system
 * font is needed for them to show.
 * Returns the file and where the two lines sit, in points from the top-left corner.
 */
export async function cjkPdf(): Promise<{ bytes: Uint8Array; lines: Box[] }> {
  const pdf = await PDFDocument.create();
  const page = pdf.addPage([612, 792]);
  const context = pdf.context;
  const glyphs = readFileSync("node_modules/pdfjs-dist/standard_fonts/LiberationSans-Regular.ttf");
  const fontFile = context.register(context.flateStream(glyphs, { Length1: glyphs.length }));
  const descriptor = context.register(
    context.obj({
      Type: "FontDescriptor",
      FontName: "VelmoraMincho",
      Flags: 4,
      FontBBox: [-200, -300, 1200, 1000],
      ItalicAngle: 0,
      Ascent: 900,
      Descent: -200,
      CapHeight: 700,
      StemV: 80,
      FontFile2: fontFile,
    }),
  );
  const cidFont = context.register(
    context.obj({
      Type: "Font",
      Subtype: "CIDFontType2",
      BaseFont: "VelmoraMincho",
      CIDSystemInfo: {
        Registry: PDFString.of("Adobe"),
        Ordering: PDFString.of("Japan1"),
        Supplement: 6,
      },
      FontDescriptor: descriptor,
      CIDToGIDMap: "Identity",
      DW: 700,
    }),
  );
  const font = context.register(
    context.obj({
      Type: "Font",
      Subtype: "Type0",
      BaseFont: "VelmoraMincho",
      Encoding: "UniJIS-UCS2-H",
      DescendantFonts: [cidFont],
    }),
  );
  page.node.setFontDictionary(PDFName.of("F1"), font);
  const ucs2 = (text: string) =>
    [...text].map((c) => c.charCodeAt(0).toString(16).padStart(4, "0")).join("");
  const rows = [
    { text: "ABCDEFGHIJKLMN", y: 700 },
    { text: "ｱｲｳｴｵｶｷｸｹｺ", y: 640 },
  ];
  const size = 24;
  const content = rows
    .map(({ text, y }) => `BT /F1 ${size} Tf 72 ${y} Td <${ucs2(text)}> Tj ET`)
    .join("\n");
  page.node.set(PDFName.of("Contents"), context.register(context.flateStream(content)));
  const lines = rows.map(({ text, y }) => ({
    x: 72,
    y: 792 - y - size,
    w: [...text].length * size * 0.7,
    h: size * 1.25,
  }));
  return { bytes: await pdf.save(), lines };
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/**
 * A form-like page in the standard fonts, none embedded: a Helvetica line and a row of check
 * marks in ZapfDingbats, as filled check boxes are drawn. Positions in points from the top-left.
 */
export async function standardFontsPdf(): Promise<{
  bytes: Uint8Array;
  helvetica: Box;
  checkMarks: Box;
}> {
  const pdf = await PDFDocument.create();
  const page = pdf.addPage([612, 792]);
  const helvetica = await pdf.embedFont(StandardFonts.Helvetica);
  const dingbats = await pdf.embedFont(StandardFonts.ZapfDingbats);
  page.drawText("Applicant agrees to the terms above", {
    x: 72,
    y: 700,
    size: 20,
    font: helvetica,
  });
  page.drawText("✔ ✔ ✔ ✔", { x: 72, y: 640, size: 32, font: dingbats });
  return {
    bytes: await pdf.save(),
    helvetica: { x: 72, y: 792 - 700 - 20, w: 340, h: 26 },
    checkMarks: { x: 72, y: 792 - 640 - 32, w: 4 * 60, h: 40 },
  };
}

/**
 * A dynamic XFA form as form designers save it: the PDF page carries only the "Please wait..."
 * placeholder (or nothing at all), the form itself lives in the AcroForm's XFA stream, and the
 * catalog asks the viewer to render it.
 */
export async function xfaPdf(options: { placeholder?: boolean } = {}): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const page = pdf.addPage([612, 792]);
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const placeholder =
    options.placeholder === false
      ? []
      : [
          "Please wait...",
          "",
          "If this message is not eventually replaced by the proper contents of the document, your PDF",
          "viewer may not be able to display this type of document.",
        ];
  placeholder.forEach((line, i) => page.drawText(line, { x: 40, y: 740 - i * 16, size: 11, font }));
  const xdp = `<?xml version="1.0" encoding="UTF-8"?>
<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">
<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/">
<subform name="form1" layout="tb"><pageSet><pageArea name="Page1"><contentArea w="8.5in" h="11in"/>
<medium stock="letter" short="8.5in" long="11in"/></pageArea></pageSet>
<subform name="applicant" w="8in" h="1in"><field name="fullName" w="4in" h="0.4in"><ui><textEdit/></ui>
<value><text>Marten Quillby</text></value></field></subform></subform>
</template>
<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/"><xfa:data>
<form1><applicant><fullName>Marten Quillby</fullName></applicant></form1>
</xfa:data></xfa:datasets>
</xdp:xdp>`;
  const context = pdf.context;
  const xfa = context.register(context.flateStream(xdp));
  pdf.catalog.set(PDFName.of("AcroForm"), context.obj({ Fields: [], XFA: xfa }));
  pdf.catalog.set(PDFName.of("NeedsRendering"), context.obj(true));
  return pdf.save();
}

/**
 * A PDF written object by object: `objects[i]` is object i + 1 (1 the catalog), then the
 * cross-reference table and the trailer. The bodies are taken as they stand, however hostile.
 */
export function objectsPdf(objects: Buffer[]): Buffer {
  const parts: Buffer[] = [Buffer.from("%PDF-1.7\n")];
  const offsets: number[] = [];
  let at = parts[0].length;
  objects.forEach((body, i) => {
    const object = Buffer.concat([
      Buffer.from(`${i + 1} 0 obj\n`),
      body,
      Buffer.from("\nendobj\n"),
    ]);
    offsets.push(at);
    parts.push(object);
    at += object.length;
  });
  parts.push(
    Buffer.from(
      [
        `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`,
        ...offsets.map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`),
        `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${at}\n%%EOF\n`,
      ].join(""),
    ),
  );
  return Buffer.concat(parts);
}
