// PDFs made the way people's own tools make them, at test time: a scanned statement read back by
// OCR, HTML printed by WeasyPrint and wkhtmltopdf, LaTeX through dvips with bitmap fonts, mutool's
// page descriptions and hand-written operators. Each writes text its own way, and the way a value
// is written decides where its ink lands.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { PDFDocument, PDFName, StandardFonts } from "pdf-lib";

/** Runs `make` in a scratch folder that holds `files`; it leaves `out.pdf` there. */
function inScratch(files: Record<string, string>, make: (dir: string) => void): Uint8Array {
  const dir = mkdtempSync(join(tmpdir(), "velmora-producer-"));
  try {
    for (const [name, text] of Object.entries(files)) writeFileSync(join(dir, name), text);
    make(dir);
    return readFileSync(join(dir, "out.pdf"));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Runs a tool in `dir`, its output kept for the caller and its errors thrown. */
export const run = (dir: string, command: string, args: string[], env: NodeJS.ProcessEnv = {}) =>
  execFileSync(command, args, {
    cwd: dir,
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
    maxBuffer: 64 * 1024 * 1024,
  });

// ImageMagick by its Debian path: the PATH may put another program of the same name first.
const CONVERT = "/usr/bin/convert";

/**
 * A one-page statement printed by WeasyPrint, drawn at 300 dpi in grey with a little noise as a
 * scanner would give it, turned by `degrees` on white, wrapped by img2pdf and read by Tesseract
 * through ocrmypdf, whose invisible text lies over the picture.
 */
export function scannedPdf(html: string, degrees = 0): Uint8Array {
  return inScratch({ "statement.html": html }, (dir) => {
    run(dir, "weasyprint", ["statement.html", "statement.pdf"]);
    run(dir, "pdftoppm", ["-r", "300", "-gray", "-png", "-singlefile", "statement.pdf", "scan"]);
    const turn = degrees
      ? ["-background", "white", "-rotate", String(degrees), "-gravity", "center"]
      : [];
    // The turned picture is cut back to the page's own size, so the scan stays A4 at 300 dpi.
    const size = run(dir, CONVERT, ["scan.png", "-format", "%wx%h", "info:"]).toString();
    run(dir, CONVERT, [
      "scan.png",
      ...["-attenuate", "0.4", "+noise", "Gaussian"],
      ...turn,
      ...["-extent", size, "+repage", "-colorspace", "Gray"],
      ...["-units", "PixelsPerInch", "-density", "300", "scanned.png"],
    ]);
    run(dir, "img2pdf", ["-o", "image.pdf", "scanned.png"]);
    // ocrmypdf gives up on a page whose OCR outlasts its timeout (three minutes by default) and
    // writes it without text: on a machine busy with other test runs that happened, and the case
    // then failed on its fixture, not on the app. The test's own time bound is the one that
    // counts, so OCR never gives up; one Tesseract thread keeps it from spinning against the rest.
    run(
      dir,
      "ocrmypdf",
      [
        ...["-q", "-l", "eng", "--output-type", "pdf", "--optimize", "0"],
        ...["--jobs", "1", "--tesseract-timeout", "86400"],
        ...["image.pdf", "out.pdf"],
      ],
      { OMP_THREAD_LIMIT: "1" },
    );
    const read = run(dir, "pdftotext", ["out.pdf", "-"]).toString();
    if (!/[0-9A-Za-z]/.test(read)) throw new Error("ocrmypdf wrote the scan without any text");
  });
}

export const weasyprintPdf = (html: string) =>
  inScratch({ "in.html": html }, (dir) => run(dir, "weasyprint", ["in.html", "out.pdf"]));

// wkhtmltopdf's patched Qt draws without a display; it only asks where to keep runtime files.
export const wkhtmltopdfPdf = (html: string) =>
  inScratch({ "in.html": html }, (dir) =>
    run(dir, "wkhtmltopdf", ["-q", "in.html", "out.pdf"], { XDG_RUNTIME_DIR: dir }),
  );

/**
 * LaTeX, then dvips and ps2pdf. dvips is given no font map (`-u /dev/null`), so Computer Modern
 * goes in as the PK bitmaps TeX ships or mktexpk draws, which Ghostscript writes as Type 3 fonts;
 * fonts that mktexpk draws land in the scratch folder.
 */
export function latexPdf(tex: string): Uint8Array {
  return inScratch({ "in.tex": tex }, (dir) => {
    const env = { TEXMFVAR: join(dir, "texmf-var"), HOME: dir };
    run(dir, "latex", ["-interaction=nonstopmode", "-halt-on-error", "in.tex"], env);
    run(dir, "dvips", ["-q", "-u", "/dev/null", "-o", "in.ps", "in.dvi"], env);
    run(dir, "ps2pdf", ["in.ps", "out.pdf"]);
  });
}

/** `mutool create` over a page description: its `%%` lines name the page size and fonts. */
export const mutoolPdf = (page: string) =>
  inScratch({ "page.txt": page }, (dir) =>
    run(dir, "mutool", ["create", "-o", "out.pdf", "page.txt"]),
  );

/** One Letter page of hand-written text operators, Helvetica as /F1. */
export async function operatorPdf(operators: string): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const page = pdf.addPage([612, 792]);
  page.node.setFontDictionary(PDFName.of("F1"), font.ref);
  page.node.set(PDFName.of("Contents"), pdf.context.register(pdf.context.flateStream(operators)));
  return pdf.save();
}

/** The fonts of a PDF as `pdffonts` lists them. */
export function fontsOf(bytes: Uint8Array): string {
  const dir = mkdtempSync(join(tmpdir(), "velmora-fonts-"));
  try {
    writeFileSync(join(dir, "in.pdf"), bytes);
    return execFileSync("pdffonts", [join(dir, "in.pdf")], { encoding: "utf8" });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
