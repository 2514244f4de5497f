import type { Point } from "./gestures";

// What every gesture of the canvas hears: a press, moves, and one of the ways it can end. Each
// gesture is a small machine, idle → pointing (pressed, not yet moved) → dragging, and every end
// takes it back to idle through the same step.

/**
 * How a gesture ended. A release finishes it; so does a `pointercancel`, which ends at the last
 * point seen. The window losing focus, a switch of tool and Escape call it off.
 */
export type GestureEnd = "release" | "pointercancel" | "blur" | "tool" | "escape";

export type GestureEndEvent = { type: "end"; how: GestureEnd; point?: Point };
export type GestureMoveEvent = { type: "move"; point: Point };

/** True for the ends that keep what the gesture did; the others call it off. */
export function finishes(how: GestureEnd): boolean {
  return how === "release" || how === "pointercancel";
}

export type GesturePhase = "idle" | "pointing" | "dragging";

/**
 * Window listeners for one live gesture: its moves and every way it can end. The mouse forms are
 * heard too where asked, for a pointer whose moves arrive only as mouse events. Returns the detach.
 */
export function listenWhileGesturing(
  onMove: (point: Point) => void,
  onEnd: (how: GestureEnd, event?: PointerEvent | MouseEvent) => void,
  withMouse = false,
): () => void {
  const move = (event: MouseEvent) => onMove({ x: event.clientX, y: event.clientY });
  const release = (event: MouseEvent) => onEnd("release", event);
  const cancel = (event: PointerEvent) => onEnd("pointercancel", event);
  const blur = () => onEnd("blur");
  const key = (event: KeyboardEvent) => {
    if (event.key === "Escape") onEnd("escape");
  };
  const listeners: [string, EventListener][] = [
    ["pointermove", move as EventListener],
    ["pointerup", release as EventListener],
    ["pointercancel", cancel as EventListener],
    ["blur", blur],
    ["keydown", key as EventListener],
  ];
  if (withMouse) {
    listeners.push(["mousemove", move as EventListener], ["mouseup", release as EventListener]);
  }
  for (const [type, listener] of listeners) window.addEventListener(type, listener);
  return () => {
    for (const [type, listener] of listeners) window.removeEventListener(type, listener);
  };
}
