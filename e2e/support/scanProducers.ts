// Scans read back by Tesseract's own PDF renderer, made at test time: a page printed by
// WeasyPrint, drawn at 200 dpi in grey, given a scanner's noise (or a camera's perspective and
// uneven light) by ImageMagick, and laid under Tesseract's invisible text. Tesseract measures each
// word itself, and its words can end several points before the scanned ink does. Each scan comes
// with the printed page's own words carried onto the picture, which say where the ink really is.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { wordsOf, type Word } from "./burnedPages";
import { run } from "./producers";

// ImageMagick by its Debian path: the PATH may put another program of the same name first.
const CONVERT = "/usr/bin/convert";
const DPI = 200;

export interface Scan {
  pdf: Uint8Array;
  /** The printed page's words where the scan shows them, in points on the scanned page. */
  printedWords: Word[];
}

/** A point of the printed page (in points) and where the picture shows it. */
type Corner = [from: [number, number], to: [number, number]];

/** How the camera saw the page: its corners moved, and its light falling off across it. */
export interface Photographed {
  /** Each page corner (top-left, top-right, bottom-right, bottom-left) moved by these points. */
  corners: [number, number][];
  /** Grey, 0 to 1, that the far corner's light falls to. */
  light: number;
}

/** The projective map that takes each corner's `from` to its `to` (eight unknowns, four pairs). */
function perspective(corners: Corner[]): (x: number, y: number) => [number, number] {
  const rows: number[][] = [];
  for (const [[x, y], [u, v]] of corners) {
    rows.push([x, y, 1, 0, 0, 0, -u * x, -u * y, u]);
    rows.push([0, 0, 0, x, y, 1, -v * x, -v * y, v]);
  }
  // Gaussian elimination with partial pivoting over the 8 × 9 augmented matrix.
  for (let col = 0; col < 8; col++) {
    let pivot = col;
    for (let r = col + 1; r < 8; r++) {
      if (Math.abs(rows[r][col]) > Math.abs(rows[pivot][col])) pivot = r;
    }
    [rows[col], rows[pivot]] = [rows[pivot], rows[col]];
    for (let r = 0; r < 8; r++) {
      if (r === col) continue;
      const factor = rows[r][col] / rows[col][col];
      for (let c = col; c < 9; c++) rows[r][c] -= factor * rows[col][c];
    }
  }
  const [a, b, c, d, e, f, g, h] = rows.map((row, i) => row[8] / row[i]);
  return (x, y) => {
    const w = g * x + h * y + 1;
    return [(a * x + b * y + c) / w, (d * x + e * y + f) / w];
  };
}

/** Moves a word's box as the picture does, to the upright bounds of its moved corners. */
function movedWord(word: Word, map: (x: number, y: number) => [number, number]): Word {
  const corners = [
    map(word.x, word.y),
    map(word.x + word.w, word.y),
    map(word.x + word.w, word.y + word.h),
    map(word.x, word.y + word.h),
  ];
  const xs = corners.map(([x]) => x);
  const ys = corners.map(([, y]) => y);
  const [x, y] = [Math.min(...xs), Math.min(...ys)];
  return { text: word.text, x, y, w: Math.max(...xs) - x, h: Math.max(...ys) - y };
}

/**
 * `html` printed by WeasyPrint and scanned at 200 dpi with noise, or photographed as `camera`
 * says, then read by `tesseract IMAGE out pdf`.
 */
export function tesseractScan(html: string, camera?: Photographed): Scan {
  const dir = mkdtempSync(join(tmpdir(), "velmora-scan-"));
  try {
    writeFileSync(join(dir, "page.html"), html);
    run(dir, "weasyprint", ["page.html", "page.pdf"]);
    const printed = readFileSync(join(dir, "page.pdf"));
    const [{ width, height, words }] = wordsOf(printed);
    run(dir, "pdftoppm", ["-r", String(DPI), "-gray", "-png", "-singlefile", "page.pdf", "scan"]);
    const toPixels = (points: number) => (points * DPI) / 72;
    let map = (x: number, y: number): [number, number] => [x, y];
    const effects: string[] = [];
    if (camera) {
      const page: [number, number][] = [
        [0, 0],
        [width, 0],
        [width, height],
        [0, height],
      ];
      const corners: Corner[] = page.map(([x, y], i) => [
        [x, y],
        [x + camera.corners[i][0], y + camera.corners[i][1]],
      ]);
      map = perspective(corners);
      const points = corners
        .flatMap(([[x, y], [u, v]]) => [toPixels(x), toPixels(y), toPixels(u), toPixels(v)])
        .map((n) => n.toFixed(2))
        .join(" ");
      const far = Math.round(camera.light * 100);
      effects.push(
        ...["-virtual-pixel", "white", "-distort", "Perspective", points],
        ...[
          "(",
          "+clone",
          "-sparse-color",
          "Barycentric",
          `0,0 white %[w],%[h] gray(${far}%)`,
          ")",
        ],
        ...["-compose", "Multiply", "-composite"],
      );
    }
    run(dir, CONVERT, [
      "scan.png",
      ...effects,
      ...["-attenuate", "0.5", "+noise", "Gaussian", "-colorspace", "Gray"],
      ...["-units", "PixelsPerInch", "-density", String(DPI), "scanned.png"],
    ]);
    run(dir, "tesseract", ["scanned.png", "out", "-l", "eng", "pdf"], { OMP_THREAD_LIMIT: "1" });
    const pdf = readFileSync(join(dir, "out.pdf"));
    const read = execFileSync("pdftotext", [join(dir, "out.pdf"), "-"]).toString();
    if (!/[0-9A-Za-z]/.test(read)) throw new Error("tesseract wrote the scan without any text");
    // Tesseract's page is the picture's size at its density, a hair off the printed page's.
    const [scanned] = wordsOf(pdf);
    const [sx, sy] = [scanned.width / width, scanned.height / height];
    const printedWords = words
      .map((word) => movedWord(word, map))
      .map((word) => ({ ...word, x: word.x * sx, y: word.y * sy, w: word.w * sx, h: word.h * sy }));
    return { pdf, printedWords };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
