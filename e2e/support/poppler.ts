// A PDF as poppler reads it, the independent reader the tests hold the output against: its
// pages drawn by `pdftoppm` and its text extracted by `pdftotext`.
import { execFileSync } from "node:child_process";
import { withFile } from "../appSession";

/** A page as `pdftoppm` draws it: rows of RGB pixels, or grey levels. */
export interface PopplerRaster {
  width: number;
  height: number;
  /** 3 for RGB, 1 for grey. */
  channels: 1 | 3;
  /** The pixels alone, without the file's header. */
  pixels: Buffer;
  /** The channel values of the pixel at (x, y), rounded down to whole pixels. */
  at(x: number, y: number): number[];
}

/** A PDF given as bytes or as the path of a file that holds it. */
type PdfSource = Uint8Array | string;

function onFile<T>(pdf: PdfSource, run: (path: string) => T): T {
  return typeof pdf === "string" ? run(pdf) : withFile(pdf, "in.pdf", run);
}

/** Page `pageNumber` drawn at `dpi` (72 is a pixel a point), in colour unless `gray`. */
export function popplerPage(
  pdf: PdfSource,
  pageNumber: number,
  { dpi, gray = false }: { dpi: number; gray?: boolean },
): PopplerRaster {
  const args = ["-r", String(dpi), "-f", `${pageNumber}`, "-l", `${pageNumber}`];
  if (gray) args.push("-gray");
  const image = onFile(pdf, (path) =>
    execFileSync("pdftoppm", [...args, path], { maxBuffer: 64 * 1024 * 1024 }),
  );
  const header = /^P([56])\s+(\d+)\s+(\d+)\s+255\s/.exec(image.subarray(0, 64).toString("latin1"));
  if (!header) throw new Error("pdftoppm gave no picture");
  const channels = header[1] === "6" ? 3 : 1;
  const [width, height] = [Number(header[2]), Number(header[3])];
  const pixels = image.subarray(header[0].length, header[0].length + width * height * channels);
  const at = (x: number, y: number) => {
    const i = (Math.floor(y) * width + Math.floor(x)) * channels;
    return [...pixels.subarray(i, i + channels)];
  };
  return { width, height, channels, pixels, at };
}

/** The text poppler extracts, or with `-bbox` its words placed on the page. */
export function popplerText(pdf: PdfSource, options: string[] = []): string {
  return onFile(pdf, (path) =>
    execFileSync("pdftotext", [...options, path, "-"], { encoding: "utf8" }),
  );
}
