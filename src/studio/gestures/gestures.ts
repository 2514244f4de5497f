import { roundHalfUp } from "../../foundation/rounding";
import type { BoxRect } from "../../model/records";

// Every step of a gesture is computed from the press and the current pointer alone, so repeated
// or duplicated move events (pointer and mouse forms of one motion) give the same rectangle.

export interface Point {
  x: number;
  y: number;
}

export type ResizeHandleType = "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w";

export interface ResizeHandle {
  type: ResizeHandleType;
  /** Position of the handle's centre in percent of the box. */
  left: number;
  top: number;
  cursor: string;
}

export const RESIZE_HANDLES: readonly ResizeHandle[] = [
  { type: "nw", left: 0, top: 0, cursor: "nwse-resize" },
  { type: "n", left: 50, top: 0, cursor: "ns-resize" },
  { type: "ne", left: 100, top: 0, cursor: "nesw-resize" },
  { type: "e", left: 100, top: 50, cursor: "ew-resize" },
  { type: "se", left: 100, top: 100, cursor: "nwse-resize" },
  { type: "s", left: 50, top: 100, cursor: "ns-resize" },
  { type: "sw", left: 0, top: 100, cursor: "nesw-resize" },
  { type: "w", left: 0, top: 50, cursor: "ew-resize" },
];

export const ROTATION_SNAP_DEGREES: readonly number[] = [0, 45, 90, 135, 180, 225, 270, 315, 360];
export const ROTATION_SNAP_WINDOW = 3;

/** Smallest width and height a box keeps while it is resized, in percent of the page. */
const MIN_SIZE_PCT = 1;

/** Whole degrees 0..359, snapped to the nearest multiple of 45 within 3 degrees. */
export function snapRotation(angle: number): number {
  let result = roundHalfUp(angle % 360);
  if (result < 0) result += 360;
  for (const snap of ROTATION_SNAP_DEGREES) {
    if (Math.abs(result - snap) <= ROTATION_SNAP_WINDOW) return snap % 360;
  }
  return result;
}

/** The box bar's "+45°" step; it does not snap. */
export function rotateBy45(rotation: number | undefined): number {
  return ((rotation ?? 0) + 45) % 360;
}

export function angleDegrees(centre: Point, point: Point): number {
  return (Math.atan2(point.y - centre.y, point.x - centre.x) * 180) / Math.PI;
}

export type BoxGesture =
  | { kind: "move"; press: Point; start: BoxRect }
  | { kind: "resize"; handle: ResizeHandleType; press: Point; start: BoxRect }
  | { kind: "rotate"; centre: Point; initialAngle: number; startRotation: number };

export function moveRect(start: BoxRect, dx: number, dy: number): BoxRect {
  return {
    ...start,
    x: Math.max(0, Math.min(100 - start.w, start.x + dx)),
    y: Math.max(0, Math.min(100 - start.h, start.y + dy)),
  };
}

/** Resizes along the page's axes; the edges opposite the handle stay put. */
export function resizeRect(
  start: BoxRect,
  handle: ResizeHandleType,
  dx: number,
  dy: number,
): BoxRect {
  let { x, y, w, h } = start;
  if (handle.includes("w")) {
    x = Math.max(0, start.x + Math.min(dx, start.w - MIN_SIZE_PCT));
    w = start.w - (x - start.x);
  }
  if (handle.includes("e")) {
    w = Math.max(MIN_SIZE_PCT, Math.min(100 - start.x, start.w + dx));
  }
  if (handle.includes("n")) {
    y = Math.max(0, start.y + Math.min(dy, start.h - MIN_SIZE_PCT));
    h = start.h - (y - start.y);
  }
  if (handle.includes("s")) {
    h = Math.max(MIN_SIZE_PCT, Math.min(100 - start.y, start.h + dy));
  }
  return { ...start, x, y, w, h };
}

/**
 * The rectangle a gesture asks for with the pointer at `pointer` (client pixels), or null when
 * the page has no size yet. `current` is the box as it stands; rotation keeps its rectangle.
 */
export function gestureRect(
  gesture: BoxGesture,
  pointer: Point,
  containerWidth: number,
  containerHeight: number,
  current: BoxRect,
): BoxRect | null {
  if (containerWidth === 0 || containerHeight === 0) return null;
  if (gesture.kind === "rotate") {
    const delta = angleDegrees(gesture.centre, pointer) - gesture.initialAngle;
    return { ...current, rotation: snapRotation(gesture.startRotation + delta) };
  }
  const dx = ((pointer.x - gesture.press.x) / containerWidth) * 100;
  const dy = ((pointer.y - gesture.press.y) / containerHeight) * 100;
  return gesture.kind === "move"
    ? moveRect(gesture.start, dx, dy)
    : resizeRect(gesture.start, gesture.handle, dx, dy);
}

const clampPct = (value: number) => Math.max(0, Math.min(100, value));

/** A client point in percent of the page element's on-screen rectangle, clamped to the page. */
export function pointInPage(
  client: Point,
  rect: { left: number; top: number; width: number; height: number },
): Point {
  return {
    x: clampPct(((client.x - rect.left) / rect.width) * 100),
    y: clampPct(((client.y - rect.top) / rect.height) * 100),
  };
}

/** The zone spanned by the press and the current point of a draw gesture. */
export function zoneRect(start: Point, current: Point): BoxRect {
  return {
    x: Math.min(start.x, current.x),
    y: Math.min(start.y, current.y),
    w: Math.abs(current.x - start.x),
    h: Math.abs(current.y - start.y),
  };
}

/** The zone to add at release, or null when it is 1 % or less on either side. */
export function finishedZone(zone: BoxRect): BoxRect | null {
  if (!(zone.w > MIN_SIZE_PCT && zone.h > MIN_SIZE_PCT)) return null;
  const x = Math.max(0, zone.x);
  const y = Math.max(0, zone.y);
  return { x, y, w: Math.min(100 - x, zone.w), h: Math.min(100 - y, zone.h) };
}
