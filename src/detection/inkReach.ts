// A last check of a suggested box against the page's own pixels. The text layer that placed the
// box can be shorter than the ink drawn for it (an OCR'd scan's invisible words end a few points
// before the scanned glyphs do) or slightly off, and the last glyph of a value would then show
// beside its box. Where an edge cuts through ink that carries on across it, that side moves
// out over the ink, one pixel column or row at a time, up to and over the first clear one, and
// never further than half the text's size. Over an invisible layer each end also follows its
// word's scanned ink along the line up to the next word space. Ink is what stands out from the
// paper or band around the box, darker or lighter. Boxes only ever grow here.
import type { BoxRect, RedactionBox, TextItem } from "../model/records";
import { TEXT_BAND } from "../model/textBand";
import type { PagePixels, PixelArea } from "../foundation/pagePixels";
import { roundHalfUp as nearest } from "../foundation/rounding";
import { BOX_PADDING_PCT } from "./geometry";

/** Text boxes of a detection and of Find & Redact; drawn zones and faces are placed by eye. */
export function reachesInk(box: RedactionBox): boolean {
  return box.type !== "custom" && box.type !== "face" && (box.bbox.rotation ?? 0) === 0;
}

/** The share of the text's size that a side may move out by. */
const REACH_PER_SIZE = 0.5;
/** A box shorter than this many pixels of text is too small to tell glyphs from specks. */
const LEAST_TEXT_PIXELS = 4;
/** Ink is darker than this share of the way from the page's background to black. */
const INK_DEPTH = 0.6;
/** A background darker than this leaves too little room between paper and ink to tell them. */
const LEAST_BACKGROUND = 96;
/** Half the height of the box's middle band, as a share of the text's size. */
const CORE_PER_SIZE = 0.25;
/**
 * Rows (or columns) in which ink lies on both sides of an edge before the edge counts as cutting
 * it: one could be a speck of scan noise that happens to touch a stroke.
 */
const LEAST_CUT = 2;
/** Gaps along a line this wide, as a share of the text's size, are word spaces. */
const WORD_GAP_PER_SIZE = 0.25;
/**
 * Ink along an invisible layer's line is darker (or lighter) than this share of the way from the
 * background: a scan's glyphs fade out over a pixel or two, and the faint edge is theirs too.
 */
const LAYER_INK_DEPTH = 0.4;
/** Clear columns an end takes past a scanned word's last ink: its faint edge, as resampled. */
const LAYER_CLEAR_TAKEN = 2;
/** Share of a layer word's width that a box overlaps for the box to lie over it. */
const LAYER_SHARE = 0.25;
/** Least share of the lower rectangle's height that two rectangles of one line overlap across it. */
const SAME_LINE_SHARE = 0.5;

interface Neighbourhood extends PixelArea {
  /** 1 where the pixel is ink; row after row of `w`. */
  ink: Uint8Array;
}

/** The grey level of each pixel of `area`, row after row; a translucent pixel shows over white. */
function levelsOf(raster: PagePixels, area: PixelArea): Float32Array {
  const window = raster.read(area);
  const levels = new Float32Array(area.w * area.h);
  const { data, channels } = window;
  for (let row = 0; row < area.h; row++) {
    // This runs over every pixel around every box that cuts ink: the grey of each row is read
    // straight from the window rather than through a call a pixel.
    let at = ((area.y + row - window.y) * window.w + (area.x - window.x)) * channels;
    for (let column = 0, i = row * area.w; column < area.w; column++, i++, at += channels) {
      if (channels === 1) levels[i] = data[at];
      else {
        const grey = (data[at] * 299 + data[at + 1] * 587 + data[at + 2] * 114) / 1000;
        levels[i] = 255 - ((255 - grey) * data[at + 3]) / 255;
      }
    }
  }
  return levels;
}

/** Levels either side of a grey level that still count as that level: a scan's paper is noisy. */
const BACKGROUND_SPREAD = 8;

/**
 * The level that most of the counted pixels have, give or take `BACKGROUND_SPREAD`: the paper,
 * or the band the text is printed on. Pixels for which `counted` says no are left out.
 */
function backgroundOf(levels: Float32Array, counted: (i: number) => boolean = () => true): number {
  const histogram = new Uint32Array(256);
  let seen = 0;
  for (let i = 0; i < levels.length; i++) {
    if (!counted(i)) continue;
    const level = levels[i];
    histogram[level < 0 ? 0 : level > 255 ? 255 : level | 0]++;
    seen++;
  }
  if (seen === 0) return 255;
  let best = 255;
  let most = -1;
  let near = 0;
  for (let level = 0; level <= BACKGROUND_SPREAD; level++) near += histogram[level];
  for (let level = 0; level < 256; level++) {
    if (near > most) {
      most = near;
      best = level;
    }
    const comes = level + BACKGROUND_SPREAD + 1;
    const goes = level - BACKGROUND_SPREAD;
    if (comes < 256) near += histogram[comes];
    if (goes >= 0) near -= histogram[goes];
  }
  return best;
}

/**
 * Which levels are ink on `background`: darker than it by `INK_DEPTH` of the way to black, or
 * lighter by as much of the way to white (white text on a dark band). A side with too little
 * room between the background and black (or white) has no ink of that kind.
 */
function inkBounds(background: number, depth = INK_DEPTH): { darker: number; lighter: number } {
  return {
    darker: background >= LEAST_BACKGROUND ? background * (1 - depth) : -1,
    lighter: background <= 255 - LEAST_BACKGROUND ? background + (255 - background) * depth : 256,
  };
}

/**
 * The area's ink, measured against the background of the area around `box` (the area itself
 * where nothing lies around it): the paper, or the band the box stands on.
 */
function inkOf(
  raster: PagePixels,
  area: PixelArea,
  box: PixelArea,
  depth = INK_DEPTH,
): Neighbourhood {
  const levels = levelsOf(raster, area);
  const outside = (i: number) => {
    const x = area.x + (i % area.w);
    const y = area.y + Math.floor(i / area.w);
    return x < box.x || x >= box.x + box.w || y < box.y || y >= box.y + box.h;
  };
  const around = area.w * area.h > box.w * box.h;
  const { darker, lighter } = inkBounds(backgroundOf(levels, around ? outside : undefined), depth);
  const ink = new Uint8Array(levels.length);
  for (let i = 0; i < levels.length; i++) {
    ink[i] = levels[i] < darker || levels[i] > lighter ? 1 : 0;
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

/** Whole pixels of a box as the painter places it, and the part of it on the page. */
interface PixelBox {
  left: number;
  top: number;
  right: number;
  bottom: number;
  inLeft: number;
  inTop: number;
  inRight: number;
  inBottom: number;
}

/** The box's pixels on a page of `W` by `H`: each figure rounded on its own, as painted. */
function pixelBoxOf(bbox: BoxRect, W: number, H: number): PixelBox {
  const left = nearest((bbox.x / 100) * W);
  const top = nearest((bbox.y / 100) * H);
  const right = left + nearest((bbox.w / 100) * W);
  const bottom = top + nearest((bbox.h / 100) * H);
  return {
    left,
    top,
    right,
    bottom,
    inLeft: Math.max(0, left),
    inTop: Math.max(0, top),
    inRight: Math.min(W, right),
    inBottom: Math.min(H, bottom),
  };
}

/**
 * The size of the text a box of `boxHeight` pixels was made for, on a page `H` pixels tall: a
 * detected box is the text's line height plus the padding.
 */
const textSizeOf = (boxHeight: number, H: number) =>
  (boxHeight - 2 * (BOX_PADDING_PCT / 100) * H) / TEXT_BAND.lineHeight;

/** The columns a box's left and right sides may reach: the page, or the layer's next words. */
interface SideLimits {
  left: number;
  right: number;
}

/** How far, in pixels, each side of a box moves out. */
interface SideMoves {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

const NO_MOVES: SideMoves = { left: 0, right: 0, top: 0, bottom: 0 };

/**
 * Whether any side of the box has ink on both sides of its edge, read from the two pixel lines
 * at each edge alone, measured against the background those lines show together (the paper or
 * the band around the box). Most boxes end in clear space and read only these lines.
 */
function anEdgeCutsInk(raster: PagePixels, box: PixelBox): boolean {
  const { left, top, right, bottom, inLeft, inTop, inRight, inBottom } = box;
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
  if (pairs.length === 0) return false;
  const read = pairs.map(({ area }) => levelsOf(raster, area));
  const all = new Float32Array(read.reduce((sum, levels) => sum + levels.length, 0));
  read.reduce((at, levels) => (all.set(levels, at), at + levels.length), 0);
  const { darker, lighter } = inkBounds(backgroundOf(all));
  const isInk = (level: number) => level < darker || level > lighter;
  return pairs.some(({ area, across }, n) => {
    const levels = read[n];
    // Across columns, pixels 2k and 2k + 1 are row k's; across rows, k and w + k are column k's.
    const lines = across === "columns" ? area.h : area.w;
    const first = (k: number) => (across === "columns" ? 2 * k : k);
    const second = (k: number) => (across === "columns" ? 2 * k + 1 : area.w + k);
    let cut = 0;
    for (let k = 0; k < lines; k++) {
      if (isInk(levels[first(k)]) && isInk(levels[second(k)]) && ++cut >= LEAST_CUT) return true;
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
 * How far each side of the box moves out over ink its edge cuts, at most half the text's size
 * and never past `limits` along the line.
 */
function edgeReach(
  raster: PagePixels,
  box: PixelBox,
  textSize: number,
  limits: SideLimits,
): SideMoves {
  if (!anEdgeCutsInk(raster, box)) return NO_MOVES;
  const { width: W, height: H } = raster;
  const { left, top, right, bottom, inLeft, inTop, inRight, inBottom } = box;
  const bound = Math.max(1, Math.floor(textSize * REACH_PER_SIZE));
  const areaLeft = Math.max(0, inLeft - bound);
  const areaTop = Math.max(0, inTop - bound);
  const area = {
    x: areaLeft,
    y: areaTop,
    w: Math.min(W, inRight + bound) - areaLeft,
    h: Math.min(H, inBottom + bound) - areaTop,
  };
  const inner = { x: inLeft, y: inTop, w: inRight - inLeft, h: inBottom - inTop };
  const near = inkOf(raster, area, inner);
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
  const leftBound = Math.min(bound, left - limits.left);
  const rightBound = Math.min(bound, limits.right - right);
  // A side already at (or past) the page's edge has nothing beyond it to reach.
  return {
    left: left === inLeft ? reach(inkAt, left, -1, inTop, inBottom, leftBound) : 0,
    right: right === inRight ? reach(inkAt, right - 1, 1, inTop, inBottom, rightBound) : 0,
    top: top === inTop ? reach(across, top, -1, inLeft, inRight, Math.min(bound, top)) : 0,
    bottom:
      bottom === inBottom
        ? reach(across, bottom - 1, 1, inLeft, inRight, Math.min(bound, H - bottom))
        : 0,
  };
}

/** A word of the invisible layer, in pixels of the page. */
interface LayerWord {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** Two rectangles on one line: they overlap across it by most of the lower one's height. */
const onOneLine = (a: LayerWord, b: LayerWord) =>
  Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) >=
  SAME_LINE_SHARE * Math.min(a.bottom - a.top, b.bottom - b.top);

/**
 * 1 for each column of the neighbourhood that holds a stroke: ink with more ink beside it (a
 * speck of scan noise standing alone does not count).
 */
function inkedColumns(near: Neighbourhood): Uint8Array {
  const { w, h, ink } = near;
  const inked = new Uint8Array(w);
  for (let row = 0; row < h; row++) {
    for (let column = 0; column < w; column++) {
      if (inked[column] || !ink[row * w + column]) continue;
      for (let dy = -1; dy <= 1 && !inked[column]; dy++) {
        const y = row + dy;
        if (y < 0 || y >= h) continue;
        for (let dx = -1; dx <= 1; dx++) {
          const x = column + dx;
          if ((dx || dy) && x >= 0 && x < w && ink[y * w + x]) {
            inked[column] = 1;
            break;
          }
        }
      }
    }
  }
  return inked;
}

/**
 * One end's walk along the line, from the box's last column `inside` outwards by `step`, taking
 * at most column `last`. The gap is counted from the box's last inked column (looked for at most
 * `lookBack` columns in), so a box that already ends in a word space does not cross it; the word's
 * ink is then followed across gaps narrower than `wordGap`. Returns how many columns the end
 * moves out, with `LAYER_CLEAR_TAKEN` clear columns past the ink.
 */
function walkAlong(
  inked: (x: number) => boolean,
  inside: number,
  step: 1 | -1,
  last: number,
  wordGap: number,
  lookBack: number,
): number {
  let lastInk: number | null = null;
  for (let back = 0; back < lookBack && lastInk === null; back++) {
    if (inked(inside - step * back)) lastInk = inside - step * back;
  }
  if (lastInk === null) return 0;
  let gap = (inside - lastInk) * step;
  if (gap >= wordGap) return 0;
  for (let x = inside + step; (last - x) * step >= 0; x += step) {
    if (inked(x)) {
      lastInk = x;
      gap = 0;
    } else if (++gap >= wordGap) break;
  }
  const moved = (lastInk - inside) * step;
  if (moved <= 0) return 0;
  return Math.min(moved + LAYER_CLEAR_TAKEN, (last - inside) * step);
}

/**
 * How far each end of a box over the invisible layer moves out along its line over the scanned
 * ink that carries its word on, and how far the box's sides may go at all: never into the
 * layer's next word on either side. OCR lays each word down from its own measure of the glyphs,
 * which can end a few points before the scan's ink does, or fall in the gap before the last
 * glyph. An end crosses gaps narrower than a word space, stops at the first one as wide, and
 * goes no further than one text size past the layer's own end. A box over no word of the layer
 * moves not at all here.
 */
function layerReach(
  raster: PagePixels,
  box: PixelBox,
  textSize: number,
  layer: readonly LayerWord[],
): { left: number; right: number; limits: SideLimits } {
  const { inLeft, inTop, inRight, inBottom } = box;
  const limits = { left: 0, right: raster.width };
  const stays = { left: 0, right: 0, limits };
  const row = { left: inLeft, right: inRight, top: inTop, bottom: inBottom };
  const line = layer.filter((word) => onOneLine(word, row));
  const under = line.filter(
    (word) =>
      Math.min(word.right, inRight) - Math.max(word.left, inLeft) >
      LAYER_SHARE * (word.right - word.left),
  );
  if (under.length === 0) return stays;
  const layerLeft = Math.min(...under.map((word) => word.left));
  const layerRight = Math.max(...under.map((word) => word.right));
  for (const word of line) {
    if (under.includes(word)) continue;
    if (word.left >= layerRight) limits.right = Math.min(limits.right, Math.floor(word.left));
    else if (word.right <= layerLeft) limits.left = Math.max(limits.left, Math.ceil(word.right));
  }
  const reachRight = Math.min(limits.right, Math.ceil(layerRight + textSize));
  const reachLeft = Math.max(limits.left, Math.floor(layerLeft - textSize));
  // The edge reach that follows keeps within the same bounds.
  limits.right = Math.max(inRight, reachRight);
  limits.left = Math.min(inLeft, reachLeft);
  // Every row of the box: the middle band alone would see the inside of an "0" as a gap.
  const from = Math.min(inLeft, reachLeft);
  const to = Math.max(inRight, reachRight);
  if (to <= from) return stays;
  const area = { x: from, y: inTop, w: to - from, h: inBottom - inTop };
  const boxRows = { x: inLeft, y: inTop, w: inRight - inLeft, h: area.h };
  const columns = inkedColumns(inkOf(raster, area, boxRows, LAYER_INK_DEPTH));
  const near = area;
  const inked = (x: number) => x >= near.x && x < near.x + near.w && columns[x - near.x] === 1;
  const wordGap = Math.max(2, Math.ceil(textSize * WORD_GAP_PER_SIZE));
  const lookBack = Math.min(inRight - inLeft, Math.ceil(textSize));
  return {
    left: walkAlong(inked, inLeft, -1, reachLeft, wordGap, lookBack),
    right: walkAlong(inked, inRight - 1, 1, reachRight - 1, wordGap, lookBack),
    limits,
  };
}

/** The words of the invisible layer (an OCR'd scan's) among a page's text, in page percent. */
export function invisibleWordsOf(items: readonly TextItem[]): BoxRect[] {
  const words: BoxRect[] = [];
  for (const item of items) {
    if (!item.hidden) continue;
    if (item.words && item.words.length > 0) words.push(...item.words);
    else words.push({ x: item.leftPct, y: item.topPct, w: item.widthPct, h: item.heightPct });
  }
  return words;
}

/** One measure of the box against the page, in page percent; the same object when nothing moves. */
function grownOnce(bbox: BoxRect, raster: PagePixels, layer: readonly BoxRect[]): BoxRect {
  const { width: W, height: H } = raster;
  if ((bbox.rotation ?? 0) !== 0 || W <= 0 || H <= 0) return bbox;
  const box = pixelBoxOf(bbox, W, H);
  const textSize = textSizeOf(box.bottom - box.top, H);
  if (textSize < LEAST_TEXT_PIXELS) return bbox;
  if (box.inRight - box.inLeft < 1 || box.inBottom - box.inTop < 1) return bbox;

  const along =
    layer.length > 0
      ? layerReach(raster, box, textSize, layerPixels(layer, W, H))
      : { left: 0, right: 0, limits: { left: 0, right: W } };
  const left = box.left - along.left;
  const right = box.right + along.right;
  const moved = { ...box, left, right, inLeft: Math.max(0, left), inRight: Math.min(W, right) };
  const edges = edgeReach(raster, moved, textSize, along.limits);
  const toLeft = along.left + edges.left;
  const toRight = along.right + edges.right;
  const { top: toTop, bottom: toBottom } = edges;
  if (toLeft + toRight + toTop + toBottom === 0) return bbox;

  // A side that does not move keeps its figure exactly; a moved one is a whole pixel, so the
  // painter's rounding lands on the same pixel again.
  const grown: BoxRect = { ...bbox };
  const boxWidth = box.right - box.left;
  const boxHeight = box.bottom - box.top;
  if (toLeft) grown.x = ((box.left - toLeft) / W) * 100;
  if (toLeft || toRight) grown.w = ((boxWidth + toLeft + toRight) / W) * 100;
  if (toTop) grown.y = ((box.top - toTop) / H) * 100;
  if (toTop || toBottom) grown.h = ((boxHeight + toTop + toBottom) / H) * 100;
  return grown;
}

function layerPixels(layer: readonly BoxRect[], W: number, H: number): LayerWord[] {
  return layer.map((word) => ({
    left: (word.x / 100) * W,
    right: ((word.x + word.w) / 100) * W,
    top: (word.y / 100) * H,
    bottom: ((word.y + word.h) / 100) * H,
  }));
}

/** The least rectangle holding both; `outer` itself when it already holds `inner`. */
function cover(outer: BoxRect, inner: BoxRect): BoxRect {
  const left = Math.min(outer.x, inner.x);
  const top = Math.min(outer.y, inner.y);
  const right = Math.max(outer.x + outer.w, inner.x + inner.w);
  const bottom = Math.max(outer.y + outer.h, inner.y + inner.h);
  if (left === outer.x && top === outer.y && right === outer.x + outer.w) {
    if (bottom === outer.y + outer.h) return outer;
  }
  return { ...outer, x: left, y: top, w: right - left, h: bottom - top };
}

/**
 * Each grown rectangle and the one it was grown from. The studio shows a grown box and the burn
 * is handed it: growing it again would move a side over a band or a rule once more each time, so
 * a grown rectangle is grown anew from where it came from, and only ever gets larger. An edit
 * makes a new rectangle, which is measured as it stands.
 */
const grownFrom = new WeakMap<BoxRect, BoxRect>();

/**
 * The box grown over the ink its edges cut, and over an invisible layer's ink that carries its
 * word on, in page percent; the same object when no side moves. A rotated box is returned as it
 * is. `layer` holds the words of the page's invisible text (`invisibleWordsOf`). A box this
 * function grew is grown again from the box it came from, so that growing twice is growing once.
 */
export function reachInk(
  bbox: BoxRect,
  raster: PagePixels,
  layer: readonly BoxRect[] = [],
): BoxRect {
  const seed = grownFrom.get(bbox);
  const grown = seed ? cover(bbox, grownOnce(seed, raster, layer)) : grownOnce(bbox, raster, layer);
  if (grown !== bbox) grownFrom.set(grown, seed ?? bbox);
  return grown;
}

/**
 * The list with every box that reaches ink grown from `raster`, which shows the boxes' page
 * unpainted, with `text` the page's text items; the same list when none moves.
 */
export function boxesReachingInk(
  boxes: readonly RedactionBox[],
  raster: PagePixels,
  text: readonly TextItem[] = [],
): readonly RedactionBox[] {
  let changed = false;
  let layer: BoxRect[] | undefined;
  const grown = boxes.map((box) => {
    if (!reachesInk(box)) return box;
    layer ??= invisibleWordsOf(text);
    const bbox = reachInk(box.bbox, raster, layer);
    if (bbox === box.bbox) return box;
    changed = true;
    return { ...box, bbox };
  });
  return changed ? grown : boxes;
}
