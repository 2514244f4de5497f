import { useEffect, type PointerEvent, type RefObject } from "react";
import type { BoxRect, RedactionBox, Tool } from "../../model/records";
import {
  BOX_GESTURE_IDLE,
  boxGestureStep,
  type BoxGestureEvent,
  type BoxGestureState,
} from "./boxGesture";
import { angleDegrees, type BoxGesture, type ResizeHandleType } from "./gestures";
import { useGestureMachine } from "./useGestureMachine";

/** What a gesture reads of its box, always as of the latest render. */
export interface GestureTarget {
  box: RedactionBox;
  containerWidth: number;
  containerHeight: number;
  /** The canvas's tool; a switch of tool calls a running gesture off. */
  activeTool?: Tool;
  onSelect: () => void;
  onUpdateBBox: (bbox: BoxRect) => void;
  onTransformStart?: () => void;
}

const gestureKind = (state: BoxGestureState) =>
  state.phase === "idle" ? null : state.gesture.kind;

/**
 * Move, resize and rotate of one box: the component turns presses into the gesture's first event
 * and the machine in `boxGesture.ts` decides the rest.
 */
export function useBoxGesture(target: GestureTarget, element: RefObject<HTMLDivElement | null>) {
  const { shown: activeGesture, dispatch } = useGestureMachine({
    step: boxGestureStep,
    idle: BOX_GESTURE_IDLE,
    show: gestureKind,
    withMouse: true,
    moveEvent: (point): BoxGestureEvent => ({
      type: "move",
      point,
      width: target.containerWidth,
      height: target.containerHeight,
      current: target.box.bbox,
    }),
    endEvent: (how): BoxGestureEvent => ({ type: "end", how }),
    perform: (effect) => {
      if (effect.type === "update") return target.onUpdateBBox(effect.bbox);
      target.onSelect();
      target.onTransformStart?.();
    },
  });

  const tool = target.activeTool;
  useEffect(() => dispatch({ type: "end", how: "tool" }), [tool, dispatch]);

  function press(event: PointerEvent, gesture: BoxGesture) {
    event.stopPropagation();
    dispatch({ type: "press", gesture, start: { ...target.box.bbox } });
  }

  function startMove(event: PointerEvent) {
    press(event, {
      kind: "move",
      press: { x: event.clientX, y: event.clientY },
      start: { ...target.box.bbox },
    });
  }

  function startResize(event: PointerEvent, handle: ResizeHandleType) {
    press(event, {
      kind: "resize",
      handle,
      press: { x: event.clientX, y: event.clientY },
      start: { ...target.box.bbox },
    });
  }

  function startRotate(event: PointerEvent) {
    const rect = element.current?.getBoundingClientRect();
    const centre = rect
      ? { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 }
      : { x: event.clientX, y: event.clientY };
    press(event, {
      kind: "rotate",
      centre,
      initialAngle: angleDegrees(centre, { x: event.clientX, y: event.clientY }),
      startRotation: target.box.bbox.rotation ?? 0,
    });
  }

  return { activeGesture, startMove, startResize, startRotate };
}
