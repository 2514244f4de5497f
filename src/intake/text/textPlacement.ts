// Where a piece of text lies on the page as displayed. A text item's glyphs fill a parallelogram
// in page space: along the writing direction by the item's advance, across it the text band's
// reach below and above the baseline. The page's turn, the text's own rotation and any skew all
// live in the two transforms, so the box is the upright bounds of that shape mapped through both,
// whatever way the text runs.
import { TEXT_BAND } from "../../model/textBand";

/** An affine transform [a, b, c, d, e, f]: x' = a·x + c·y + e, y' = b·x + d·y + f. */
export type Matrix = readonly [number, number, number, number, number, number];

const DEFAULT_SIZE = 11;

/** One text item as the PDF library reports it. */
export interface PlacedGlyphs {
  /** The full text transform: font size, text matrix and page matrix combined. */
  transform: Matrix;
  /** Advance along the writing direction, in page units (0 or absent: estimated). */
  advance?: number;
  /** Height the library reports (the size when the transform gives none). */
  height?: number;
  /** Number of characters, for the advance estimate. */
  length: number;
  /** Vertical writing: glyphs advance downwards, centred on the origin. */
  vertical?: boolean;
}

/** Baseline of a placed item on the page as displayed, in points with y growing downwards. */
export interface LineGeometry {
  /** Where the writing starts. */
  x: number;
  y: number;
  /** Unit vector of the writing direction. */
  dx: number;
  dy: number;
  /** Length of the writing along that direction. */
  advance: number;
  /** Font size in points. */
  size: number;
}

export interface TextPlacement {
  /** Upright bounds in percent of the displayed page (not padded). */
  leftPct: number;
  topPct: number;
  widthPct: number;
  heightPct: number;
  line: LineGeometry;
}

/** The page space → displayed page transform and the displayed size, as a viewport gives them. */
export interface PageView {
  transform: Matrix;
  width: number;
  height: number;
}

const linear = (m: Matrix, x: number, y: number): [number, number] => [
  m[0] * x + m[2] * y,
  m[1] * x + m[3] * y,
];

/**
 * The "up" of one font size in page space: the transform's second column, unless the transform
 * mirrors the text. A mirrored text transform comes from a font whose own matrix flips its glyphs
 * back (the Type3 bitmap fonts of dvips: pdf.js folds that font matrix's negative height into the
 * item's transform), so the glyphs stand upright on the other side of the baseline. Glyphs shown
 * upside down on purpose are not a thing producers write.
 */
export function upVector(
  transform: Matrix,
  ux: number,
  uy: number,
  size: number,
): [number, number] {
  const [a, b, c, d] = transform;
  if (!(Math.hypot(c, d) > 0)) return [-uy * size, ux * size];
  return a * d - b * c < 0 ? [-c, -d] : [c, d];
}

/**
 * The box of one text item on the displayed page. For upright text on an unturned page this is
 * exactly the baseline origin, the advance to the right and the size band above and below it.
 */
export function placeGlyphs(glyphs: PlacedGlyphs, view: PageView): TextPlacement {
  const [a, b, c, d, e, f] = glyphs.transform;
  const lengthAcross = Math.hypot(c, d);
  const lengthAlong = Math.hypot(a, b);
  const size = lengthAcross || lengthAlong || glyphs.height || DEFAULT_SIZE;
  const advance = glyphs.advance || Math.max(20, glyphs.length * size * 0.55);
  // Unit writing direction and the "up" vector of one font size, in page space. A transform
  // that collapses one column borrows the other turned by a quarter.
  const [ux, uy] =
    lengthAlong > 0
      ? [a / lengthAlong, b / lengthAlong]
      : lengthAcross > 0
        ? [d / lengthAcross, -c / lengthAcross]
        : [1, 0];
  const [upX, upY] = upVector(glyphs.transform, ux, uy, size);

  const m = view.transform;
  const originX = m[0] * e + m[2] * f + m[4];
  const originY = m[1] * e + m[3] * f + m[5];

  let along: [number, number];
  let band: [number, number];
  let bandStart: [number, number];
  let bandEnd: [number, number];
  if (glyphs.vertical) {
    // Downwards from the origin by the advance; across, half a font width either side.
    const upLength = Math.hypot(upX, upY);
    along = linear(m, (-upX / upLength) * advance, (-upY / upLength) * advance);
    const width = lengthAlong || size;
    band = linear(m, ux * width, uy * width);
    bandStart = linear(m, -0.5 * ux * width, -0.5 * uy * width);
    bandEnd = linear(m, 0.5 * ux * width, 0.5 * uy * width);
  } else {
    along = linear(m, ux * advance, uy * advance);
    band = linear(m, TEXT_BAND.lineHeight * upX, TEXT_BAND.lineHeight * upY);
    bandStart = linear(m, TEXT_BAND.ascent * upX, TEXT_BAND.ascent * upY);
    bandEnd = linear(m, -TEXT_BAND.descent * upX, -TEXT_BAND.descent * upY);
  }
  const left = originX + Math.min(0, along[0]) + Math.min(bandStart[0], bandEnd[0]);
  const top = originY + Math.min(0, along[1]) + Math.min(bandStart[1], bandEnd[1]);
  const width = Math.abs(along[0]) + Math.abs(band[0]);
  const height = Math.abs(along[1]) + Math.abs(band[1]);
  const alongLength = Math.hypot(along[0], along[1]) || 1;
  return {
    leftPct: (left / view.width) * 100,
    topPct: (top / view.height) * 100,
    widthPct: (width / view.width) * 100,
    heightPct: (height / view.height) * 100,
    line: {
      x: originX,
      y: originY,
      dx: along[0] / alongLength,
      dy: along[1] / alongLength,
      advance: alongLength,
      size,
    },
  };
}

/** The upright bounds of a page-space rectangle (a form widget's) on the displayed page. */
export function placeRect(
  rect: readonly [number, number, number, number],
  view: PageView,
): { leftPct: number; topPct: number; widthPct: number; heightPct: number } {
  const m = view.transform;
  const xs: number[] = [];
  const ys: number[] = [];
  for (const [x, y] of [
    [rect[0], rect[1]],
    [rect[2], rect[1]],
    [rect[0], rect[3]],
    [rect[2], rect[3]],
  ]) {
    xs.push(m[0] * x + m[2] * y + m[4]);
    ys.push(m[1] * x + m[3] * y + m[5]);
  }
  const left = Math.min(...xs);
  const top = Math.min(...ys);
  return {
    leftPct: (left / view.width) * 100,
    topPct: (top / view.height) * 100,
    widthPct: ((Math.max(...xs) - left) / view.width) * 100,
    heightPct: ((Math.max(...ys) - top) / view.height) * 100,
  };
}
