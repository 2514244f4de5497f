import { useEffect, type PointerEvent, type RefObject } from "react";
import type { BoxRect, Tool } from "../../model/records";
import { DRAW_IDLE, drawStep, drawZone } from "./drawGesture";
import { pointInPage, type Point } from "./gestures";
import type { GestureEnd } from "./gestureEvents";
import { PAN_IDLE, panStep } from "./panGesture";
import { useGestureMachine } from "./useGestureMachine";

/** What the draw and pan tools read of the canvas, always as of the latest render. */
export interface CanvasToolTarget {
  activeTool: Tool;
  currentPage: number;
  onTransformStart?: () => void;
  onAddCustomBox: (page: number, bbox: BoxRect) => void;
}

function releaseCapture(event: PointerEvent | MouseEvent | undefined) {
  if (!event || !("pointerId" in event)) return;
  try {
    (event.target as Element | null)?.releasePointerCapture?.(event.pointerId);
  } catch {
    // Nothing was captured.
  }
}

/**
 * The draw and pan tools over the page: presses start their machines, the window feeds them
 * until they end, and a switch of tool calls a running one off.
 */
export function useCanvasTools(
  target: CanvasToolTarget,
  viewport: RefObject<HTMLDivElement | null>,
  pageElement: RefObject<HTMLDivElement | null>,
) {
  const inPage = (point: Point): Point | null => {
    const page = pageElement.current;
    return page ? pointInPage(point, page.getBoundingClientRect()) : null;
  };

  const draw = useGestureMachine({
    step: drawStep,
    idle: DRAW_IDLE,
    show: drawZone,
    moveEvent: (point) => {
      const at = inPage(point);
      return at && { type: "move" as const, point: at };
    },
    endEvent: (how: GestureEnd, event) => {
      releaseCapture(event);
      const at = how === "release" && event ? inPage({ x: event.clientX, y: event.clientY }) : null;
      return { type: "end" as const, how, point: at ?? undefined };
    },
    perform: (effect) => {
      if (effect.type === "snapshot") return target.onTransformStart?.();
      target.onAddCustomBox(target.currentPage, effect.zone);
    },
  });

  const pan = useGestureMachine({
    step: panStep,
    idle: PAN_IDLE,
    show: (state) => state.phase !== "idle",
    moveEvent: (point) => ({ type: "move" as const, point }),
    endEvent: (how) => ({ type: "end" as const, how }),
    perform: (effect) => {
      const view = viewport.current;
      if (!view) return;
      view.scrollLeft = effect.to.left;
      view.scrollTop = effect.to.top;
    },
  });

  const tool = target.activeTool;
  const { dispatch: drawDispatch } = draw;
  const { dispatch: panDispatch } = pan;
  useEffect(() => {
    drawDispatch({ type: "end", how: "tool" });
    panDispatch({ type: "end", how: "tool" });
  }, [tool, drawDispatch, panDispatch]);

  /** A press that reached the viewport with the pan tool: the view follows the pointer. */
  function startPan(event: PointerEvent<HTMLDivElement>) {
    const view = viewport.current;
    if (!view) return;
    pan.dispatch({
      type: "press",
      point: { x: event.clientX, y: event.clientY },
      scroll: { left: view.scrollLeft, top: view.scrollTop },
    });
  }

  /** A press on the page with the draw tool: one snapshot, then the zone follows the pointer. */
  function startDraw(event: PointerEvent<HTMLDivElement>) {
    event.stopPropagation();
    try {
      (event.target as Element).setPointerCapture(event.pointerId);
    } catch {
      // A refused capture only means moves outside the page are not seen.
    }
    const at = inPage({ x: event.clientX, y: event.clientY });
    if (at) draw.dispatch({ type: "press", point: at });
    else target.onTransformStart?.();
  }

  return { zone: draw.shown, panning: pan.shown, startPan, startDraw };
}
