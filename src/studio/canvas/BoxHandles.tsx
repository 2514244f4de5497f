import type { PointerEvent } from "react";
import { RotateCw } from "lucide-react";
import { RESIZE_HANDLES, type ResizeHandleType } from "../gestures/gestures";

export interface BoxHandlesProps {
  /** Whether the rotate knob stands below the box, the bar leaving it no room above. */
  knobBelow: boolean;
  angle: number;
  rotating: boolean;
  onResizeStart: (event: PointerEvent, handle: ResizeHandleType) => void;
  onRotateStart: (event: PointerEvent) => void;
}

/**
 * The eight resize handles and the rotate knob of a selected box. The knob stands above the
 * middle of the top edge when the bar leaves it room there, and below the bottom edge when the
 * bar would reach under it.
 */
export function BoxHandles(props: BoxHandlesProps) {
  const { knobBelow, angle, rotating } = props;
  return (
    <>
      {RESIZE_HANDLES.map((handle) => (
        <div
          key={handle.type}
          data-handle={handle.type}
          className="absolute z-30 h-3 w-3 -translate-x-1/2 -translate-y-1/2 rounded-full border-2 border-blue-500 bg-white transition-transform hover:scale-125"
          style={{
            left: `${handle.left}%`,
            top: `${handle.top}%`,
            cursor: handle.cursor,
            touchAction: "none",
          }}
          onPointerDown={(event) => props.onResizeStart(event, handle.type)}
        />
      ))}
      <div
        className={`pointer-events-none absolute left-1/2 z-50 h-5 w-0.5 -translate-x-1/2 bg-blue-500 ${
          knobBelow ? "-bottom-5" : "-top-5"
        }`}
      />
      <div
        data-handle="rotate"
        data-knob={knobBelow ? "below" : "above"}
        title={`Rotate redaction box (${angle}°)`}
        className={`group absolute ${knobBelow ? "-bottom-8" : "-top-8"} left-1/2 z-50 flex h-5 w-5 -translate-x-1/2 items-center justify-center rounded-full border-2 border-blue-500 bg-white text-blue-600 shadow ${
          rotating ? "cursor-grabbing" : "cursor-grab"
        }`}
        style={{ touchAction: "none" }}
        onPointerDown={props.onRotateStart}
      >
        <RotateCw className="h-3 w-3 transition-transform group-hover:rotate-45" />
      </div>
    </>
  );
}
