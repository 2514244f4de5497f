// PDFs made at test time: by pdf-lib, by Chromium's own printer, and by qpdf.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFDocument, PDFName, StandardFonts, degrees } from "pdf-lib";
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
