// How much of a value's ink the burned copy still shows, counted on poppler's drawings of the
// source and the burned page in grey, 2 pixels a point.
import { execFileSync } from "node:child_process";
import { withFile } from "../appSession";
import { sharesLine, type Rect, type Word } from "./burnedPages";
import { popplerPage, type PopplerRaster } from "./poppler";

/** A page drawn in grey, 2 pixels a point: the scale the ink measures below count in. */
export const grayPage = (bytes: Uint8Array, pageNumber: number) =>
  popplerPage(bytes, pageNumber, { dpi: 144, gray: true });

/** Grey levels below this are ink on the source page, and dark on the burned one. */
const INK = 128;
/** Darker than this on the burned page is a box, not a dark band. */
const BLACK = 25;

/** How far past its first and last word a value's ink may reach: a tilted or loose glyph. */
const BAND_MARGIN = 3;

/**
 * Where the ink of a value lies: its words' line, from a few points before the first word to a few
 * after the last, but never past half way to a neighbouring word of the same line.
 */
export function valueBand(words: Word[], value: Word[]): Rect {
  const top = Math.min(...value.map((w) => w.y));
  const bottom = Math.max(...value.map((w) => w.y + w.h));
  const first = Math.min(...value.map((w) => w.x));
  const last = Math.max(...value.map((w) => w.x + w.w));
  const line = { x: first, y: top, w: last - first, h: bottom - top };
  let left = first - BAND_MARGIN;
  let right = last + BAND_MARGIN;
  for (const word of words) {
    if (value.includes(word) || !sharesLine(word, line)) continue;
    if (word.x + word.w <= first) left = Math.max(left, (word.x + word.w + first) / 2);
    else if (word.x >= last) right = Math.min(right, (last + word.x) / 2);
  }
  return { x: left, y: top, w: right - left, h: bottom - top };
}

export interface InkLeft {
  band: Rect;
  /** Pixels of the value's ink on the source page. */
  ink: number;
  /** Of those, the ones the burned page still shows. */
  showing: number;
  /** The ink's extent, and the burned boxes' (paper covered as ink is) beside it, in points. */
  inkExtent: Rect | null;
  boxExtent: Rect | null;
}

/** Bounds of the pixels (2 a point) that pass `test`, in points. */
function extent(
  rect: Rect,
  width: number,
  height: number,
  test: (x: number, y: number) => boolean,
): Rect | null {
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  forPixels(rect, width, height, (x, y) => {
    if (!test(x, y)) return;
    [x0, y0, x1, y1] = [Math.min(x0, x), Math.min(y0, y), Math.max(x1, x), Math.max(y1, y)];
  });
  if (x0 === Infinity) return null;
  return { x: x0 / 2, y: y0 / 2, w: (x1 + 1 - x0) / 2, h: (y1 + 1 - y0) / 2 };
}

function forPixels(
  rect: Rect,
  width: number,
  height: number,
  visit: (x: number, y: number) => void,
) {
  const [x0, y0] = [Math.max(0, Math.floor(rect.x * 2)), Math.max(0, Math.floor(rect.y * 2))];
  const x1 = Math.min(width, Math.ceil((rect.x + rect.w) * 2));
  const y1 = Math.min(height, Math.ceil((rect.y + rect.h) * 2));
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) visit(x, y);
}

/** The word a stroke centred at (x, y) points belongs to: the box it is in, or nearest to. */
function ownerOf(words: Word[], x: number, y: number): Word | undefined {
  const score = (w: Word) => {
    const dx = Math.max(w.x - x, 0, x - (w.x + w.w));
    const dy = Math.max(w.y - y, 0, y - (w.y + w.h));
    // Boxes of neighbouring lines may overlap (bitmap fonts give tall ones): the nearer middle wins.
    return Math.hypot(dx, dy) * 1000 + Math.abs(y - (w.y + w.h / 2));
  };
  let best: Word | undefined;
  for (const word of words) if (!best || score(word) < score(best)) best = word;
  return best;
}

/**
 * The source's ink of a value that the burned page leaves showing: every ink pixel in the
 * value's band, except glyphs that belong to a word of another line whose box reaches into it.
 * Ink that shows is as dark as a box, so darkness alone says nothing: what gives it away is the
 * paper beside the stroke. A pixel of ink counts as covered when the burned page is dark over it
 * and over every pixel touching it.
 */
export function inkLeft(
  source: PopplerRaster,
  burned: PopplerRaster,
  words: Word[],
  value: Word[],
  /** "light" for light text on a dark band: its ink is what is lighter than the band. */
  ink: "dark" | "light" = "dark",
): InkLeft {
  if (source.width !== burned.width || source.height !== burned.height) {
    throw new Error(
      `the burned page is ${burned.width}×${burned.height} px, the source ${source.width}×${source.height}`,
    );
  }
  const { width, height } = source;
  const clamp = (v: number, size: number) => Math.min(size - 1, Math.max(0, v));
  const level = (raster: PopplerRaster, x: number, y: number) =>
    raster.pixels[clamp(y, height) * width + clamp(x, width)];
  const isInk =
    ink === "dark"
      ? (x: number, y: number) => level(source, x, y) < INK
      : (x: number, y: number) => level(source, x, y) >= INK;
  const covered = (x: number, y: number) => {
    for (let dy = -1; dy <= 1; dy++)
      for (let dx = -1; dx <= 1; dx++) if (level(burned, x + dx, y + dy) >= INK) return false;
    return true;
  };

  const band = valueBand(words, value);
  const valueInk = inkOfValue(band, width, height, isInk, (x, y) => {
    const owner = ownerOf(words, x, y);
    return !owner || value.includes(owner);
  });
  let showing = 0;
  for (const i of valueInk) {
    if (covered(i % width, Math.floor(i / width))) continue;
    showing++;
    if (process.env.VELMORA_INK_DEBUG)
      console.log("showing at", (i % width) / 2, Math.floor(i / width) / 2, "band", band);
  }
  // Boxes beside the value (a label boxed with it, a box that fell short) show in a wider strip.
  const strip = { x: band.x - 40, y: band.y, w: band.w + 80, h: band.h };
  return {
    band,
    ink: valueInk.size,
    showing,
    inkExtent: extent(band, width, height, (x, y) => valueInk.has(y * width + x)),
    // On a dark band the band is dark already: a box is what came out black.
    boxExtent: extent(strip, width, height, (x, y) =>
      ink === "dark" ? level(source, x, y) > 200 && covered(x, y) : level(burned, x, y) < BLACK,
    ),
  };
}

/**
 * The ink pixels (as `y * width + x`) in `band` whose glyph, a connected stroke, is the value's:
 * `ours` is asked with the middle of each stroke's bounds, in points.
 */
function inkOfValue(
  band: Rect,
  width: number,
  height: number,
  isInk: (x: number, y: number) => boolean,
  ours: (x: number, y: number) => boolean,
): Set<number> {
  const seen = new Set<number>();
  const kept = new Set<number>();
  forPixels(band, width, height, (x, y) => {
    const start = y * width + x;
    if (seen.has(start) || !isInk(x, y)) return;
    const stroke: number[] = [];
    const queue = [start];
    seen.add(start);
    let [x0, y0, x1, y1] = [x, y, x, y];
    while (queue.length > 0) {
      const i = queue.pop()!;
      const [px, py] = [i % width, Math.floor(i / width)];
      stroke.push(i);
      [x0, y0, x1, y1] = [Math.min(x0, px), Math.min(y0, py), Math.max(x1, px), Math.max(y1, py)];
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const [nx, ny] = [px + dx, py + dy];
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const n = ny * width + nx;
          if (seen.has(n) || !isInk(nx, ny)) continue;
          seen.add(n);
          queue.push(n);
        }
      }
    }
    if (!ours((x0 + x1 + 1) / 4, (y0 + y1 + 1) / 4)) return;
    const inBand = (i: number) => {
      const [px, py] = [(i % width) / 2, Math.floor(i / width) / 2];
      return px >= band.x && px < band.x + band.w && py >= band.y && py < band.y + band.h;
    };
    for (const i of stroke) if (inBand(i)) kept.add(i);
  });
  return kept;
}

/** A PNG of `rect` (in points, widened by `margin`) of a page, as `pdftoppm` draws it in grey. */
export function cropPng(
  bytes: Uint8Array,
  pageNumber: number,
  rect: Rect,
  path: string,
  margin = 30,
) {
  const [x, y] = [Math.max(0, rect.x - margin), Math.max(0, rect.y - margin)];
  const crop = [x, y, rect.w + 2 * margin, rect.h + 2 * margin].map((v) =>
    String(Math.round(v * 2)),
  );
  withFile(bytes, "page.pdf", (pdf) =>
    execFileSync("pdftoppm", [
      ...[
        "-r",
        "144",
        "-gray",
        "-png",
        "-singlefile",
        "-f",
        `${pageNumber}`,
        "-l",
        `${pageNumber}`,
      ],
      ...[
        "-x",
        crop[0],
        "-y",
        crop[1],
        "-W",
        crop[2],
        "-H",
        crop[3],
        pdf,
        path.replace(/\.png$/, ""),
      ],
    ]),
  );
}
