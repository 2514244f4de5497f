// A last check of a suggested box against the page's own pixels. The text layer that placed the
// box can be shorter than the ink drawn for it (an OCR'd scan's invisible words end a few points
// before the scanned glyphs do) or slightly off, and the last glyph of a value would then show
// beside its box. Where an edge cuts through ink that carries on across it, that side moves
// out over the ink, one pixel column or row at a time, up to and over the first clear one, and
// never further than half the text's size. Boxes only ever grow here.
import type { BoxRect, RedactionBox } from "../model/records";
import type { PagePixels, PixelArea, PixelWindow } from "../foundation/pagePixels";
import { roundHalfUp as nearest } from "../foundation/rounding";
import { BOX_PADDING_PCT } from "./geometry";

/** Text boxes of a detection and of Find & Redact; drawn zones and faces are placed by eye. */
export function reachesInk(box: RedactionBox): boolean {
  return box.type !== "custom" && box.type !== "face" && (box.bbox.rotation ?? 0) === 0;
}

// A detected box is the text's line height (about 1.17 times its size) plus the padding.
const LINE_HEIGHT_PER_SIZE = 1.17;
/** The share of the text's size that a side may move out by. */
const REACH_PER_SIZE = 0.5;
/** A box shorter than this many pixels of text is too small to tell glyphs from specks. */
const LEAST_TEXT_PIXELS = 4;
/** Ink is darker than this share of the way from the page's background to black. */
const INK_DEPTH = 0.6;
/** Share of the neighbourhood's pixels at least as dark as its background. */
const BACKGROUND_RANK = 0.9;
/** A background darker than this leaves too little room between paper and ink to tell them. */
const LEAST_BACKGROUND = 96;
/** Half the height of the box's middle band, as a share of the text's size. */
const CORE_PER_SIZE = 0.25;
/**
 * Rows (or columns) in which ink lies on both sides of an edge before the edge counts as cutting
 * it: one could be a speck of scan noise that happens to touch a stroke.
 */
const LEAST_CUT = 2;

interface Neighbourhood extends PixelArea {
  /** 1 where the pixel is ink; row after row of `w`. */
  ink: Uint8Array;
}

function luminance(window: PixelWindow, x: number, y: number): number {
  const at = ((y - window.y) * window.w + (x - window.x)) * window.channels;
  const { data } = window;
  if (window.channels === 1) return data[at];
  const grey = (data[at] * 299 + data[at + 1] * 587 + data[at + 2] * 114) / 1000;
  // A translucent pixel shows over white paper.
  return 255 - ((255 - grey) * data[at + 3]) / 255;
}

/** The area's ink, measured against the brightness that most of the area reaches. */
function inkOf(raster: PagePixels, area: PixelArea): Neighbourhood {
  const window = raster.read(area);
  const count = area.w * area.h;
  const levels = new Float32Array(count);
  const histogram = new Uint32Array(256);
  const { data, channels } = window;
  for (let row = 0; row < area.h; row++) {
    // This runs over every pixel around every box that cuts ink: the grey of each row is read
    // straight from the window rather than through `luminance`.
    let at = ((area.y + row - window.y) * window.w + (area.x - window.x)) * channels;
    for (let column = 0, i = row * area.w; column < area.w; column++, i++, at += channels) {
      let level: number;
      if (channels === 1) level = data[at];
      else {
        const grey = (data[at] * 299 + data[at + 1] * 587 + data[at + 2] * 114) / 1000;
        level = 255 - ((255 - grey) * data[at + 3]) / 255;
      }
      levels[i] = level;
      histogram[level < 0 ? 0 : level > 255 ? 255 : level | 0]++;
    }
  }
  let background = 0;
  for (let seen = 0, level = 0; level < 256; level++) {
    seen += histogram[level];
    if (seen >= count * BACKGROUND_RANK) {
      background = level;
      break;
    }
  }
  const ink = new Uint8Array(count);
  if (background >= LEAST_BACKGROUND) {
    const threshold = background * (1 - INK_DEPTH);
    for (let i = 0; i < count; i++) ink[i] = levels[i] < threshold ? 1 : 0;
  }
  return { ...area, ink };
}

/**
 * Keeps only the ink joined (8-connected, within the neighbourhood) to ink in `core`, the middle
 * band of the box that every glyph of its line crosses. The descenders of the line above, the
 * ascenders of the line below, the next word and specks of noise are not the value's ink, and an
 * edge that cuts only them stays where it is.
 */
function keepJoinedTo(near: Neighbourhood, core: PixelArea): void {
  const { w, h, ink } = near;
  const joined = new Uint8Array(ink.length);
  const stack: number[] = [];
  for (let row = core.y - near.y; row < core.y - near.y + core.h; row++) {
    for (let column = core.x - near.x; column < core.x - near.x + core.w; column++) {
      const at = row * w + column;
      if (ink[at] && !joined[at]) {
        joined[at] = 1;
        stack.push(at);
      }
    }
  }
  while (stack.length > 0) {
    const at = stack.pop()!;
    const row = Math.floor(at / w);
    const column = at - row * w;
    for (let dy = -1; dy <= 1; dy++) {
      const y = row + dy;
      if (y < 0 || y >= h) continue;
      for (let dx = -1; dx <= 1; dx++) {
        const x = column + dx;
        if (x < 0 || x >= w) continue;
        const next = y * w + x;
        if (ink[next] && !joined[next]) {
          joined[next] = 1;
          stack.push(next);
        }
      }
    }
  }
  ink.set(joined);
}

/** Darker than this is ink on any paper: the most any background leaves as ink's threshold. */
const SURELY_NOT_INK = 255 * (1 - INK_DEPTH);

/**
 * Whether any side of the box has ink on both sides of its edge, read from the two pixel lines
 * at each edge alone against white paper's threshold, which takes at least the ink that the
 * neighbourhood's own background would. Most boxes end in clear space and read only these lines.
 */
function anEdgeCutsInk(
  raster: PagePixels,
  box: { left: number; top: number; right: number; bottom: number },
  inside: { inLeft: number; inTop: number; inRight: number; inBottom: number },
): boolean {
  const { left, top, right, bottom } = box;
  const { inLeft, inTop, inRight, inBottom } = inside;
  const { width: W, height: H } = raster;
  // Each side not at the page's edge: the two lines either side of it, as an area of two.
  const pairs: { area: PixelArea; across: "columns" | "rows" }[] = [];
  if (left === inLeft && left >= 1) {
    pairs.push({ area: { x: left - 1, y: inTop, w: 2, h: inBottom - inTop }, across: "columns" });
  }
  if (right === inRight && right <= W - 1) {
    pairs.push({ area: { x: right - 1, y: inTop, w: 2, h: inBottom - inTop }, across: "columns" });
  }
  if (top === inTop && top >= 1) {
    pairs.push({ area: { x: inLeft, y: top - 1, w: inRight - inLeft, h: 2 }, across: "rows" });
  }
  if (bottom === inBottom && bottom <= H - 1) {
    pairs.push({ area: { x: inLeft, y: bottom - 1, w: inRight - inLeft, h: 2 }, across: "rows" });
  }
  return pairs.some(({ area, across }) => {
    const window = raster.read(area);
    const dark = (x: number, y: number) => luminance(window, x, y) < SURELY_NOT_INK;
    let cut = 0;
    if (across === "columns") {
      for (let y = area.y; y < area.y + area.h; y++) {
        if (dark(area.x, y) && dark(area.x + 1, y) && ++cut >= LEAST_CUT) return true;
      }
    } else {
      for (let x = area.x; x < area.x + area.w; x++) {
        if (dark(x, area.y) && dark(x, area.y + 1) && ++cut >= LEAST_CUT) return true;
      }
    }
    return false;
  });
}

/**
 * One side's walk: `inkAt(u, v)` with `u` the step across the edge and `v` along it. The edge
 * lies between `inside` and `inside + step`; `v` runs over `[from, to)`. Returns how many
 * pixels the side moves out, at most `limit`.
 */
function reach(
  inkAt: (u: number, v: number) => boolean,
  inside: number,
  step: 1 | -1,
  from: number,
  to: number,
  limit: number,
): number {
  if (limit <= 0) return 0;
  let cut = 0;
  for (let v = from; v < to; v++) if (inkAt(inside, v) && inkAt(inside + step, v)) cut++;
  if (cut < LEAST_CUT) return 0;
  for (let moved = 1; moved < limit; moved++) {
    const u = inside + step * (moved + 1);
    const previous = u - step;
    let carried = false;
    // Ink carries on where it touches ink of the line before: a speck standing apart is noise.
    for (let v = from; v < to && !carried; v++) {
      carried =
        inkAt(u, v) && (inkAt(previous, v - 1) || inkAt(previous, v) || inkAt(previous, v + 1));
    }
    // The clear line is taken too: its pixels can still hold the faint edge of the glyph, and
    // another reader's drawing of the page may put that edge a pixel further out.
    if (!carried) return moved + 1;
  }
  return limit;
}

/**
 * The box grown over the ink its edges cut, in page percent; the same object when no side
 * moves. A rotated box is returned as it is.
 */
export function reachInk(bbox: BoxRect, raster: PagePixels): BoxRect {
  const { width: W, height: H } = raster;
  if ((bbox.rotation ?? 0) !== 0 || W <= 0 || H <= 0) return bbox;
  // Whole pixels as the painter places the box: each figure rounded on its own.
  const left = nearest((bbox.x / 100) * W);
  const top = nearest((bbox.y / 100) * H);
  const boxWidth = nearest((bbox.w / 100) * W);
  const boxHeight = nearest((bbox.h / 100) * H);
  const right = left + boxWidth;
  const bottom = top + boxHeight;
  const textSize = (boxHeight - 2 * (BOX_PADDING_PCT / 100) * H) / LINE_HEIGHT_PER_SIZE;
  if (textSize < LEAST_TEXT_PIXELS) return bbox;
  const bound = Math.max(1, Math.floor(textSize * REACH_PER_SIZE));

  // The part of the box on the page, and around it as far as a side may reach.
  const inLeft = Math.max(0, left);
  const inTop = Math.max(0, top);
  const inRight = Math.min(W, right);
  const inBottom = Math.min(H, bottom);
  if (inRight - inLeft < 1 || inBottom - inTop < 1) return bbox;
  if (!anEdgeCutsInk(raster, { left, top, right, bottom }, { inLeft, inTop, inRight, inBottom })) {
    return bbox;
  }
  const areaLeft = Math.max(0, inLeft - bound);
  const areaTop = Math.max(0, inTop - bound);
  const area = {
    x: areaLeft,
    y: areaTop,
    w: Math.min(W, inRight + bound) - areaLeft,
    h: Math.min(H, inBottom + bound) - areaTop,
  };
  const near = inkOf(raster, area);
  const middle = (inTop + inBottom) / 2;
  const coreTop = Math.max(inTop, Math.floor(middle - textSize * CORE_PER_SIZE));
  const coreBottom = Math.min(inBottom, Math.ceil(middle + textSize * CORE_PER_SIZE));
  keepJoinedTo(near, { x: inLeft, y: coreTop, w: inRight - inLeft, h: coreBottom - coreTop });
  const inkAt = (x: number, y: number) => {
    const column = x - near.x;
    const row = y - near.y;
    if (column < 0 || row < 0 || column >= near.w || row >= near.h) return false;
    return near.ink[row * near.w + column] === 1;
  };
  const across = (u: number, v: number) => inkAt(v, u);

  // A side already at (or past) the page's edge has nothing beyond it to reach.
  const toLeft =
    left === inLeft ? reach(inkAt, left, -1, inTop, inBottom, Math.min(bound, left)) : 0;
  const toRight =
    right === inRight ? reach(inkAt, right - 1, 1, inTop, inBottom, Math.min(bound, W - right)) : 0;
  const toTop = top === inTop ? reach(across, top, -1, inLeft, inRight, Math.min(bound, top)) : 0;
  const toBottom =
    bottom === inBottom
      ? reach(across, bottom - 1, 1, inLeft, inRight, Math.min(bound, H - bottom))
      : 0;
  if (toLeft + toRight + toTop + toBottom === 0) return bbox;

  // A side that does not move keeps its figure exactly; a moved one is a whole pixel, so the
  // painter's rounding lands on the same pixel again.
  const grown: BoxRect = { ...bbox };
  if (toLeft) grown.x = ((left - toLeft) / W) * 100;
  if (toLeft || toRight) grown.w = ((boxWidth + toLeft + toRight) / W) * 100;
  if (toTop) grown.y = ((top - toTop) / H) * 100;
  if (toTop || toBottom) grown.h = ((boxHeight + toTop + toBottom) / H) * 100;
  return grown;
}

/**
 * The list with every box that reaches ink grown from `raster`, which shows the boxes' page
 * unpainted; the same list when none moves.
 */
export function boxesReachingInk(
  boxes: readonly RedactionBox[],
  raster: PagePixels,
): readonly RedactionBox[] {
  let changed = false;
  const grown = boxes.map((box) => {
    if (!reachesInk(box)) return box;
    const bbox = reachInk(box.bbox, raster);
    if (bbox === box.bbox) return box;
    changed = true;
    return { ...box, bbox };
  });
  return changed ? grown : boxes;
}
