import type { Point } from "./gestures";
import type { GestureEndEvent, GestureMoveEvent } from "./gestureEvents";

export interface ScrollOffset {
  left: number;
  top: number;
}

/** The pan tool: the view follows the pointer from where it was pressed. */
export type PanState =
  { phase: "idle" } | { phase: "pointing" | "dragging"; press: Point; scroll: ScrollOffset };

export type PanEvent =
  { type: "press"; point: Point; scroll: ScrollOffset } | GestureMoveEvent | GestureEndEvent;

export type PanEffect = { type: "scroll"; to: ScrollOffset };

export const PAN_IDLE: PanState = { phase: "idle" };

/** Every end stops the pan where the view stands; panning changes no box and no history. */
export function panStep(
  state: PanState,
  event: PanEvent,
): { state: PanState; effects: PanEffect[] } {
  if (event.type === "press") {
    if (state.phase !== "idle") return { state, effects: [] };
    return { state: { phase: "pointing", press: event.point, scroll: event.scroll }, effects: [] };
  }
  if (state.phase === "idle") return { state, effects: [] };
  if (event.type === "end") return { state: PAN_IDLE, effects: [] };
  const to = {
    left: state.scroll.left - (event.point.x - state.press.x),
    top: state.scroll.top - (event.point.y - state.press.y),
  };
  return { state: { ...state, phase: "dragging" }, effects: [{ type: "scroll", to }] };
}
