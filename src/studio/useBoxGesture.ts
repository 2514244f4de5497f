import { useEffect, useRef, useState, type PointerEvent, type RefObject } from "react";
import type { BoxRect, RedactionBox } from "../model/records";
import { angleDegrees, gestureRect, type BoxGesture, type ResizeHandleType } from "./gestures";
import { useLatest } from "./hooks";

/** What a gesture reads of its box, always as of the latest render. */
export interface GestureTarget {
  box: RedactionBox;
  containerWidth: number;
  containerHeight: number;
  onSelect: () => void;
  onUpdateBBox: (bbox: BoxRect) => void;
  onTransformStart?: () => void;
}

function sameRect(a: BoxRect | null, b: BoxRect): boolean {
  return (
    !!a && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h && a.rotation === b.rotation
  );
}

/**
 * Move, resize and rotate of one box: a press starts the gesture, window-wide moves feed the
 * pure gesture maths, a release ends it. Only the kind of gesture under way is state; moves read
 * the latest properties, since a window listener outlives the render that attached it.
 */
export function useBoxGesture(target: GestureTarget, element: RefObject<HTMLDivElement | null>) {
  const latest = useLatest(target);
  const gesture = useRef<BoxGesture | null>(null);
  const lastSent = useRef<BoxRect | null>(null);
  const detach = useRef<(() => void) | null>(null);
  const [activeGesture, setActiveGesture] = useState<BoxGesture["kind"] | null>(null);
  useEffect(() => () => detach.current?.(), []);

  function handleGestureMove(event: MouseEvent) {
    const current = gesture.current;
    if (!current) return;
    const { box: now, containerWidth: width, containerHeight: height } = latest.current;
    const next = gestureRect(
      current,
      { x: event.clientX, y: event.clientY },
      width,
      height,
      now.bbox,
    );
    // The pointer and mouse forms of one motion give the same rectangle; send it once.
    if (!next || sameRect(lastSent.current, next)) return;
    lastSent.current = next;
    latest.current.onUpdateBBox(next);
  }

  function endGesture() {
    gesture.current = null;
    lastSent.current = null;
    detach.current?.();
    setActiveGesture(null);
  }

  function beginGesture(next: BoxGesture) {
    target.onSelect();
    target.onTransformStart?.();
    detach.current?.();
    gesture.current = next;
    lastSent.current = null;
    setActiveGesture(next.kind);
    window.addEventListener("pointermove", handleGestureMove);
    window.addEventListener("mousemove", handleGestureMove);
    window.addEventListener("pointerup", endGesture);
    window.addEventListener("mouseup", endGesture);
    detach.current = () => {
      window.removeEventListener("pointermove", handleGestureMove);
      window.removeEventListener("mousemove", handleGestureMove);
      window.removeEventListener("pointerup", endGesture);
      window.removeEventListener("mouseup", endGesture);
      detach.current = null;
    };
  }

  function startMove(event: PointerEvent) {
    event.stopPropagation();
    beginGesture({
      kind: "move",
      press: { x: event.clientX, y: event.clientY },
      start: { ...target.box.bbox },
    });
  }

  function startResize(event: PointerEvent, handle: ResizeHandleType) {
    event.stopPropagation();
    beginGesture({
      kind: "resize",
      handle,
      press: { x: event.clientX, y: event.clientY },
      start: { ...target.box.bbox },
    });
  }

  function startRotate(event: PointerEvent) {
    event.stopPropagation();
    const rect = element.current?.getBoundingClientRect();
    const centre = rect
      ? { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 }
      : { x: event.clientX, y: event.clientY };
    beginGesture({
      kind: "rotate",
      centre,
      initialAngle: angleDegrees(centre, { x: event.clientX, y: event.clientY }),
      startRotation: target.box.bbox.rotation ?? 0,
    });
  }

  return { activeGesture, startMove, startResize, startRotate };
}
