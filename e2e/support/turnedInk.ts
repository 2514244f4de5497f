// The ink of a value set at an angle, told apart from the words around it. poppler's word boxes
// for turned text are upright and take in paper and the neighbours' glyphs around the value; the
// value's ink is instead where the page drawn with the value alone has ink. Counted on poppler's
// grey drawings, 2 pixels a point (`grayPage`), of the whole source, the value alone and the
// burned copy.
import type { Word } from "./burnedPages";
import type { PopplerRaster } from "./poppler";

/** Grey levels below this are ink on a source page, and dark on the burned one. */
export const INK = 128;

/**
 * The source's ink pixels (as `y * width + x`, 2 a point) that are the value's: ink on the whole
 * page within a pixel of the ink of the page drawn with the value alone, as the two draw the
 * same glyph's edge a shade apart.
 */
export function valueInk(source: PopplerRaster, alone: PopplerRaster): number[] {
  const { width, height } = source;
  const ink: number[] = [];
  for (let y = 1; y < height - 1; y++) {
    for (let x = 1; x < width - 1; x++) {
      if (source.pixels[y * width + x] >= INK) continue;
      let near = false;
      for (let dy = -1; dy <= 1 && !near; dy++)
        for (let dx = -1; dx <= 1 && !near; dx++)
          near = alone.pixels[(y + dy) * width + x + dx] < INK;
      if (near) ink.push(y * width + x);
    }
  }
  return ink;
}

/** Ink that shows is as dark as a box: a pixel is covered when it and all it touches are dark. */
export function inkShowing(burned: PopplerRaster, ink: number[]): number {
  const { width } = burned;
  return ink.filter((i) => {
    for (let dy = -1; dy <= 1; dy++)
      for (let dx = -1; dx <= 1; dx++) if (burned.pixels[i + dy * width + dx] >= INK) return true;
    return false;
  }).length;
}

/** Pixels this far (2 a point) from any ink of the source are its paper. */
const PAPER_CLEARANCE = 2;

/**
 * Of the paper inside a word's box on the source page, the share the burned page made dark. The
 * burned page is a picture of the page, whose glyph edges blur a pixel or so into the paper beside
 * them; paper is what lies clear of any ink.
 */
export function paperBlacked(source: PopplerRaster, burned: PopplerRaster, word: Word): number {
  const { width } = source;
  const clear = (x: number, y: number) => {
    for (let dy = -PAPER_CLEARANCE; dy <= PAPER_CLEARANCE; dy++)
      for (let dx = -PAPER_CLEARANCE; dx <= PAPER_CLEARANCE; dx++)
        if (source.pixels[(y + dy) * width + x + dx] < INK) return false;
    return true;
  };
  let paper = 0;
  let blacked = 0;
  for (let y = Math.floor(word.y * 2); y < Math.ceil((word.y + word.h) * 2); y++) {
    for (let x = Math.floor(word.x * 2); x < Math.ceil((word.x + word.w) * 2); x++) {
      if (!clear(x, y)) continue;
      paper++;
      if (burned.pixels[y * width + x] < INK) blacked++;
    }
  }
  return blacked / paper;
}
