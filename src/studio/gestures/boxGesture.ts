import type { BoxRect } from "../../model/records";
import { gestureRect, type BoxGesture, type Point } from "./gestures";
import { finishes, type GestureEndEvent } from "./gestureEvents";

/** Move, resize or rotate of one box, from the press on it or its handle to the end. */
export type BoxGestureState =
  | { phase: "idle" }
  | {
      phase: "pointing" | "dragging";
      gesture: BoxGesture;
      /** The box's rectangle at the press, to go back to when the gesture is called off. */
      start: BoxRect;
      /** The rectangle last sent, so that a repeated move sends nothing. */
      sent: BoxRect | null;
    };

export type BoxGestureEvent =
  | { type: "press"; gesture: BoxGesture; start: BoxRect }
  /** A move, with the page's size on screen and the box as it stands now. */
  | { type: "move"; point: Point; width: number; height: number; current: BoxRect }
  | GestureEndEvent;

/** `begin`: select the box and take the snapshot; `update`: the box's new rectangle. */
export type BoxGestureEffect = { type: "begin" } | { type: "update"; bbox: BoxRect };

export const BOX_GESTURE_IDLE: BoxGestureState = { phase: "idle" };

function sameRect(a: BoxRect | null, b: BoxRect): boolean {
  return (
    !!a && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h && a.rotation === b.rotation
  );
}

export function boxGestureStep(
  state: BoxGestureState,
  event: BoxGestureEvent,
): { state: BoxGestureState; effects: BoxGestureEffect[] } {
  if (event.type === "press") {
    // A press on another handle while one gesture runs starts afresh from that press.
    return {
      state: { phase: "pointing", gesture: event.gesture, start: event.start, sent: null },
      effects: [{ type: "begin" }],
    };
  }
  if (state.phase === "idle") return { state, effects: [] };
  if (event.type === "move") {
    const next = gestureRect(state.gesture, event.point, event.width, event.height, event.current);
    // The pointer and mouse forms of one motion give the same rectangle; send it once.
    if (!next || sameRect(state.sent, next)) return { state, effects: [] };
    return {
      state: { ...state, phase: "dragging", sent: next },
      effects: [{ type: "update", bbox: next }],
    };
  }
  // Called off after it moved the box: the box goes back to where the press found it.
  const restore = !finishes(event.how) && state.phase === "dragging";
  return {
    state: BOX_GESTURE_IDLE,
    effects: restore ? [{ type: "update", bbox: state.start }] : [],
  };
}
