// Boxes over text set at an angle. A box record is a rectangle in percent of the page's width
// (x, w) and height (y, h) turned about its centre; the painter and the studio turn it in pixels
// of the page as displayed, where a point is as wide as it is high. So everything that turns is
// worked out in points of the page, and only the result goes into percent.
import type { BoxRect } from "../model/records";

/** The displayed page's size in points. */
export interface PageShape {
  width: number;
  height: number;
}

/**
 * Degrees from a quarter turn within which a line is boxed upright, as square to the page. So
 * little a tilt makes the upright box taller than the turned one by less than the padding, for a
 * value of ordinary length (about 150 points), and an upright box keeps the ink reach, which
 * measures upright boxes only.
 */
export const QUARTER_TURN_TOLERANCE = 0.5;

/** Turns this close (degrees) are one turn: rounding of one transform, not another angle. */
const SAME_TURN = 1e-6;

/** Distance in degrees from `degrees` to the nearest multiple of `step`. */
function offTurn(degrees: number, step: number): number {
  const rest = ((degrees % step) + step) % step;
  return Math.min(rest, step - rest);
}

/** Whether text along a line turned by `degrees` is boxed upright. */
export const isQuarterTurn = (degrees: number): boolean =>
  offTurn(degrees, 90) <= QUARTER_TURN_TOLERANCE;

/** Whether the rectangle is turned at all: its unturned figures are then not its cover. */
export const isTurned = (rect: BoxRect): boolean => offTurn(rect.rotation ?? 0, 180) > SAME_TURN;

/** Whether two rectangles are turned alike; a half turn leaves a rectangle as it was. */
export const sameTurn = (a: BoxRect, b: BoxRect): boolean =>
  offTurn((a.rotation ?? 0) - (b.rotation ?? 0), 180) <= SAME_TURN;

/** A rectangle in points on a turned frame: extents along and across its direction. */
interface FrameRect {
  along: [number, number];
  across: [number, number];
}

const radians = (degrees: number) => (degrees * Math.PI) / 180;

/** The rectangle's corners in points of the page. */
function cornersOf(rect: BoxRect, page: PageShape): [number, number][] {
  const turn = radians(rect.rotation ?? 0);
  const [cos, sin] = [Math.cos(turn), Math.sin(turn)];
  const cx = ((rect.x + rect.w / 2) / 100) * page.width;
  const cy = ((rect.y + rect.h / 2) / 100) * page.height;
  const halfAlong = (rect.w / 2 / 100) * page.width;
  const halfAcross = (rect.h / 2 / 100) * page.height;
  return [
    [-1, -1],
    [1, -1],
    [1, 1],
    [-1, 1],
  ].map(([a, b]) => [
    cx + a * halfAlong * cos - b * halfAcross * sin,
    cy + a * halfAlong * sin + b * halfAcross * cos,
  ]);
}

/** The bounds of points on the frame turned by `degrees` (points along its direction first). */
function frameOf(points: readonly [number, number][], degrees: number): FrameRect {
  const turn = radians(degrees);
  const [cos, sin] = [Math.cos(turn), Math.sin(turn)];
  const frame: FrameRect = { along: [Infinity, -Infinity], across: [Infinity, -Infinity] };
  for (const [x, y] of points) {
    const along = x * cos + y * sin;
    const across = y * cos - x * sin;
    frame.along = [Math.min(frame.along[0], along), Math.max(frame.along[1], along)];
    frame.across = [Math.min(frame.across[0], across), Math.max(frame.across[1], across)];
  }
  return frame;
}

/** The frame rectangle, grown by `padding` percent on every side, as a box record. */
function boxOfFrame(frame: FrameRect, degrees: number, page: PageShape, padding: number): BoxRect {
  const turn = radians(degrees);
  const [cos, sin] = [Math.cos(turn), Math.sin(turn)];
  const along = (frame.along[0] + frame.along[1]) / 2;
  const across = (frame.across[0] + frame.across[1]) / 2;
  const cx = along * cos - across * sin;
  const cy = along * sin + across * cos;
  const w = ((frame.along[1] - frame.along[0]) / page.width) * 100 + 2 * padding;
  const h = ((frame.across[1] - frame.across[0]) / page.height) * 100 + 2 * padding;
  return {
    x: (cx / page.width) * 100 - w / 2,
    y: (cy / page.height) * 100 - h / 2,
    w,
    h,
    rotation: degrees,
  };
}

/**
 * The box, turned with the line, over points (the corners of glyph bands, in points of the
 * page) along the direction (dx, dy), grown by `padding` percent on every side. Null where the
 * line is square to the page, or where the rectangle before its turn would leave the page: the
 * box record cannot hold it there without shrinking, and the upright box is used instead.
 */
export function turnedBoxOver(
  points: readonly [number, number][],
  dx: number,
  dy: number,
  page: PageShape,
  padding: number,
): BoxRect | null {
  const degrees = (Math.atan2(dy, dx) * 180) / Math.PI;
  if (isQuarterTurn(degrees)) return null;
  // A rectangle turned by a half turn is itself: the turn nearest upright keeps the box's top,
  // and the studio's bar on it, nearest the page's.
  const upmost = ((((degrees + 90) % 180) + 180) % 180) - 90;
  const rotation = upmost < 0 ? upmost + 360 : upmost;
  const box = boxOfFrame(frameOf(points, rotation), rotation, page, padding);
  if (box.x < 0 || box.y < 0 || box.x + box.w > 100 || box.y + box.h > 100) return null;
  return box;
}

/** The upright rectangle around a (turned) rectangle, kept on the page. */
export function uprightCover(rect: BoxRect, page: PageShape): BoxRect {
  if (!isTurned(rect)) return { x: rect.x, y: rect.y, w: rect.w, h: rect.h };
  const corners = cornersOf(rect, page);
  const xs = corners.map(([x]) => (x / page.width) * 100);
  const ys = corners.map(([, y]) => (y / page.height) * 100);
  const left = Math.max(0, Math.min(...xs));
  const top = Math.max(0, Math.min(...ys));
  return {
    x: left,
    y: top,
    w: Math.min(100, Math.max(...xs)) - left,
    h: Math.min(100, Math.max(...ys)) - top,
  };
}

/** Area of a polygon given corner by corner (either way round). */
function areaOf(polygon: readonly [number, number][]): number {
  let twice = 0;
  polygon.forEach(([x, y], i) => {
    const [nextX, nextY] = polygon[(i + 1) % polygon.length];
    twice += x * nextY - nextX * y;
  });
  return Math.abs(twice) / 2;
}

/** The part of convex polygon `subject` inside convex polygon `clip` (both corner by corner). */
function clipped(subject: [number, number][], clip: readonly [number, number][]) {
  // Which side of an edge is inside follows from the way round the clip's corners go.
  const turning = Math.sign(
    (clip[1][0] - clip[0][0]) * (clip[2][1] - clip[0][1]) -
      (clip[1][1] - clip[0][1]) * (clip[2][0] - clip[0][0]),
  );
  let result = subject;
  clip.forEach(([ax, ay], i) => {
    const [bx, by] = clip[(i + 1) % clip.length];
    const side = ([x, y]: [number, number]) =>
      turning * ((bx - ax) * (y - ay) - (by - ay) * (x - ax));
    const input = result;
    result = [];
    input.forEach((point, k) => {
      const next = input[(k + 1) % input.length];
      const [here, there] = [side(point), side(next)];
      if (here >= 0) result.push(point);
      if (here >= 0 !== there >= 0) {
        const t = here / (here - there);
        result.push([point[0] + t * (next[0] - point[0]), point[1] + t * (next[1] - point[1])]);
      }
    });
  });
  return result;
}

/**
 * The share of the smaller of two rectangles (either or both turned) that the other covers,
 * measured on the page as displayed.
 */
export function overlapShare(a: BoxRect, b: BoxRect, page: PageShape): number {
  const [cornersA, cornersB] = [cornersOf(a, page), cornersOf(b, page)];
  const smaller = Math.min(areaOf(cornersA), areaOf(cornersB));
  if (!(smaller > 0)) return 0;
  const shared = clipped(cornersA, cornersB);
  return shared.length < 3 ? 0 : areaOf(shared) / smaller;
}

/**
 * A rectangle that covers both: for two turned alike, the one turned with them around both,
 * where it stays on the page before its turn; else the upright rectangle around both.
 */
export function coverOfBoth(a: BoxRect, b: BoxRect, page: PageShape): BoxRect {
  const keys = ["x", "y", "w", "h", "rotation"] as const;
  if (keys.every((key) => a[key] === b[key])) return a;
  if (sameTurn(a, b)) {
    const degrees = a.rotation ?? 0;
    const frame = frameOf([...cornersOf(a, page), ...cornersOf(b, page)], degrees);
    const box = boxOfFrame(frame, degrees, page, 0);
    if (box.x >= 0 && box.y >= 0 && box.x + box.w <= 100 && box.y + box.h <= 100) return box;
  }
  const [coverA, coverB] = [uprightCover(a, page), uprightCover(b, page)];
  const x = Math.min(coverA.x, coverB.x);
  const y = Math.min(coverA.y, coverB.y);
  return {
    x,
    y,
    w: Math.max(coverA.x + coverA.w, coverB.x + coverB.w) - x,
    h: Math.max(coverA.y + coverA.h, coverB.y + coverB.h) - y,
  };
}
