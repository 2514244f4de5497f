import type { BoxRect } from "../../model/records";
import { finishedZone, zoneRect, type Point } from "./gestures";
import { finishes, type GestureEndEvent, type GestureMoveEvent } from "./gestureEvents";

/** The draw tool: a press on the page, a drag that spans a zone, and the zone added at the end. */
export type DrawState =
  { phase: "idle" } | { phase: "pointing" | "dragging"; start: Point; point: Point };

export type DrawEvent = { type: "press"; point: Point } | GestureMoveEvent | GestureEndEvent;

/** A snapshot at the press, so that the zone added at the end is one undo away. */
export type DrawEffect = { type: "snapshot" } | { type: "add"; zone: BoxRect };

export const DRAW_IDLE: DrawState = { phase: "idle" };

export function drawStep(
  state: DrawState,
  event: DrawEvent,
): { state: DrawState; effects: DrawEffect[] } {
  if (event.type === "press") {
    if (state.phase !== "idle") return { state, effects: [] };
    return {
      state: { phase: "pointing", start: event.point, point: event.point },
      effects: [{ type: "snapshot" }],
    };
  }
  if (state.phase === "idle") return { state, effects: [] };
  if (event.type === "move") {
    return { state: { ...state, phase: "dragging", point: event.point }, effects: [] };
  }
  // A cancel may carry no position of its own; it ends at the last point seen.
  const end = event.point ?? state.point;
  const zone = finishes(event.how) ? finishedZone(zoneRect(state.start, end)) : null;
  return { state: DRAW_IDLE, effects: zone ? [{ type: "add", zone }] : [] };
}

/** The zone to preview while a draw is under way. */
export function drawZone(state: DrawState): BoxRect | null {
  return state.phase === "idle" ? null : zoneRect(state.start, state.point);
}
