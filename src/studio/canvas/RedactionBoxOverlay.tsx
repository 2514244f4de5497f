import { memo, useCallback, useRef, useState, type CSSProperties } from "react";
import type { BoxRect, RedactionBox, RedactionStyle, Tool } from "../../model/records";
import { roundHalfUp } from "../../foundation/rounding";
import { BoxActionBar } from "./BoxActionBar";
import { BoxHandles } from "./BoxHandles";
import { dismissedLook, previewLook } from "./boxLook";
import { useBoxGesture } from "../gestures/useBoxGesture";

export interface RedactionBoxOverlayProps {
  box: RedactionBox;
  isSelected: boolean;
  isHovered: boolean;
  onSelect: () => void;
  /** Replaces the box's rectangle without an undo step. */
  onUpdateBBox: (bbox: BoxRect) => void;
  onRemove: () => void;
  onUpdateStyle: (style: RedactionStyle, color?: string) => void;
  /** Records the one undo step of a gesture, at the press. */
  onTransformStart?: () => void;
  /** Page width and height times the zoom, in pixels. */
  containerWidth: number;
  containerHeight: number;
  /** The canvas's tool; switching it calls off a gesture under way. */
  activeTool?: Tool;
}

// The knob is 1.25 rem wide and centred on the box; the bar starts at the box's left edge.
const KNOB_HALF_WIDTH = 10;
const KNOB_CLEARANCE = 4;

/** Whether the knob, centred above the box, stays clear of the bar (both in pixels). */
function knobFitsBesideBar(boxWidth: number, barWidth: number): boolean {
  return barWidth + KNOB_CLEARANCE <= boxWidth / 2 - KNOB_HALF_WIDTH;
}

/** One box over the page: its preview, its selection, and every direct manipulation of it. */
export const RedactionBoxOverlay = memo(function RedactionBoxOverlay(
  props: RedactionBoxOverlayProps,
) {
  const { box, isSelected, isHovered, containerWidth, containerHeight } = props;
  const element = useRef<HTMLDivElement>(null);
  const { activeGesture, startMove, startResize, startRotate } = useBoxGesture(props, element);
  const [barWidth, setBarWidth] = useState(0);
  // The bar's own width (untouched by the box's rotation), followed as its content changes.
  const measureBar = useCallback((node: HTMLDivElement | null) => {
    if (!node) return;
    const update = () => setBarWidth(node.offsetWidth);
    update();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    observer?.observe(node);
    return () => observer?.disconnect();
  }, []);

  const rotation = box.bbox.rotation ?? 0;
  const angle = roundHalfUp(rotation);

  const boxWidth = (box.bbox.w / 100) * containerWidth;
  const placement: CSSProperties = {
    left: (box.bbox.x / 100) * containerWidth,
    top: (box.bbox.y / 100) * containerHeight,
    width: boxWidth,
    height: (box.bbox.h / 100) * containerHeight,
    transform: rotation ? `rotate(${rotation}deg)` : undefined,
    transformOrigin: "center",
    touchAction: "none",
  };

  if (!box.active) {
    const keeps = dismissedLook(box, containerWidth, containerHeight);
    return (
      <div
        data-box-id={box.id}
        data-dismissed="true"
        title="Redaction dismissed. Click to re-activate."
        className="absolute z-0 cursor-pointer rounded-sm border border-dashed border-gray-400/40 bg-black/10 opacity-30 hover:opacity-70"
        style={{ ...placement, ...keeps }}
        onClick={(event) => {
          event.stopPropagation();
          props.onSelect();
        }}
      />
    );
  }

  const look = previewLook(box, containerWidth, containerHeight);
  const knobBelow = !knobFitsBesideBar(boxWidth, barWidth);
  const ring = isSelected
    ? "z-30 ring-2 ring-blue-500 ring-offset-1"
    : isHovered
      ? "z-20 ring-1 ring-cyan-400"
      : "z-10";

  return (
    <div
      ref={element}
      data-box-id={box.id}
      className={`absolute cursor-move rounded-sm shadow-sm ${look.className} ${ring}`}
      style={{ ...placement, ...look.style }}
      onClick={(event) => {
        event.stopPropagation();
        props.onSelect();
      }}
      onPointerDown={startMove}
    >
      {(isSelected || isHovered) && (
        <BoxActionBar
          box={box}
          rotation={rotation}
          angle={angle}
          measureRef={measureBar}
          onUpdateStyle={props.onUpdateStyle}
          onUpdateBBox={props.onUpdateBBox}
          onTransformStart={props.onTransformStart}
          onRemove={props.onRemove}
        />
      )}
      {isSelected && (
        <BoxHandles
          knobBelow={knobBelow}
          angle={angle}
          rotating={activeGesture === "rotate"}
          onResizeStart={startResize}
          onRotateStart={startRotate}
        />
      )}
      {activeGesture === "rotate" && (
        <div
          className={`pointer-events-none absolute ${
            knobBelow && isSelected ? "-bottom-14" : "-bottom-7"
          } left-1/2 -translate-x-1/2 rounded-full bg-blue-600 px-2 py-0.5 font-mono text-[10px] font-bold text-white`}
        >
          {angle}°
        </div>
      )}
    </div>
  );
});
