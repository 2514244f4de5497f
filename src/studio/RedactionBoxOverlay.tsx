import { Droplets, Grid3x3, RotateCw, X } from "lucide-react";
import {
  memo,
  useCallback,
  useEffect,
  useRef,
  useState,
  type CSSProperties,
  type PointerEvent,
} from "react";
import type { BoxRect, RedactionBox, RedactionStyle } from "../detection/types";
import { roundHalfUp } from "../foundation/rounding";
import {
  RESIZE_HANDLES,
  angleDegrees,
  gestureRect,
  nextStyle,
  rotateBy45,
  type BoxGesture,
  type ResizeHandleType,
} from "./gestures";
import { DEFAULT_CUSTOM_COLOR } from "./styles";
import { useLatest } from "./hooks";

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
}

function mosaicGrid(containerWidth: number, containerHeight: number): CSSProperties {
  const cell = Math.max(4, Math.max(containerWidth, containerHeight) / 100);
  const line = "rgba(90,90,90,0.35)";
  return {
    backgroundImage: `linear-gradient(to right, ${line} 1px, transparent 1px), linear-gradient(to bottom, ${line} 1px, transparent 1px)`,
    backgroundSize: `${cell}px ${cell}px`,
  };
}

function previewLook(
  box: RedactionBox,
  containerWidth: number,
  containerHeight: number,
): { className: string; style: CSSProperties } {
  switch (box.style) {
    case "whiteout":
      return { className: "bg-white border border-dashed border-gray-300", style: {} };
    case "custom":
      return {
        className: "border border-white/20",
        style: { backgroundColor: box.customColor ?? DEFAULT_CUSTOM_COLOR },
      };
    case "blur":
      return {
        className: "backdrop-blur-[12px] bg-white/5 border border-dashed border-white/70",
        style: {},
      };
    case "mosaic":
      return {
        className: "border border-dashed border-white/70",
        style: {
          backdropFilter: "blur(3px) saturate(0.9)",
          WebkitBackdropFilter: "blur(3px) saturate(0.9)",
          backgroundColor: "rgba(150, 150, 150, 0.28)",
          ...mosaicGrid(containerWidth, containerHeight),
        },
      };
    default:
      return { className: "bg-black", style: {} };
  }
}

function StyleSwatch({ box }: { box: RedactionBox }) {
  switch (box.style) {
    case "whiteout":
      return <span className="block h-2.5 w-2.5 rounded-[2px] border border-gray-400 bg-white" />;
    case "custom":
      return (
        <span
          className="block h-2.5 w-2.5 rounded-[2px] border border-white/20"
          style={{ backgroundColor: box.customColor ?? DEFAULT_CUSTOM_COLOR }}
        />
      );
    case "blur":
      return <Droplets className="h-3 w-3" />;
    case "mosaic":
      return <Grid3x3 className="h-3 w-3 text-cyan-400" />;
    default:
      return <span className="block h-2.5 w-2.5 rounded-[2px] border border-white/30 bg-black" />;
  }
}

// The knob is 1.25 rem wide and centred on the box; the bar starts at the box's left edge.
const KNOB_HALF_WIDTH = 10;
const KNOB_CLEARANCE = 4;

/** Whether the knob, centred above the box, stays clear of the bar (both in pixels). */
export function knobFitsBesideBar(boxWidth: number, barWidth: number): boolean {
  return barWidth + KNOB_CLEARANCE <= boxWidth / 2 - KNOB_HALF_WIDTH;
}

function sameRect(a: BoxRect | null, b: BoxRect): boolean {
  return (
    !!a && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h && a.rotation === b.rotation
  );
}

/** One box over the page: its preview, its selection, and every direct manipulation of it. */
export const RedactionBoxOverlay = memo(function RedactionBoxOverlay(
  props: RedactionBoxOverlayProps,
) {
  const { box, isSelected, isHovered, containerWidth, containerHeight } = props;
  const element = useRef<HTMLDivElement>(null);
  const latest = useLatest(props);
  const gesture = useRef<BoxGesture | null>(null);
  const lastSent = useRef<BoxRect | null>(null);
  const detach = useRef<(() => void) | null>(null);
  const [activeGesture, setActiveGesture] = useState<BoxGesture["kind"] | null>(null);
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
  useEffect(() => () => detach.current?.(), []);

  const rotation = box.bbox.rotation ?? 0;
  const angle = roundHalfUp(rotation);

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
    props.onSelect();
    props.onTransformStart?.();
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
      start: { ...box.bbox },
    });
  }

  function startResize(event: PointerEvent, handle: ResizeHandleType) {
    event.stopPropagation();
    beginGesture({
      kind: "resize",
      handle,
      press: { x: event.clientX, y: event.clientY },
      start: { ...box.bbox },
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
      startRotation: rotation,
    });
  }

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
    const keeps: CSSProperties =
      box.style === "custom"
        ? { backgroundColor: box.customColor ?? DEFAULT_CUSTOM_COLOR }
        : box.style === "mosaic"
          ? mosaicGrid(containerWidth, containerHeight)
          : {};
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
        <div
          ref={measureBar}
          className="absolute -top-7 left-0 z-40 flex items-center gap-1 rounded-md border border-white/10 bg-[#1a1d28] px-1.5 py-0.5 text-[10px] whitespace-nowrap text-white shadow-lg"
          onClick={(event) => event.stopPropagation()}
        >
          <span className="font-mono">{box.refCode || box.label}</span>
          <button
            type="button"
            title="Switch Redaction Style"
            className="flex h-4 w-4 items-center justify-center rounded hover:bg-white/10"
            onClick={() => props.onUpdateStyle(nextStyle(box.style))}
          >
            <StyleSwatch box={box} />
          </button>
          <button
            type="button"
            title="Rotate +45°"
            className="flex h-4 items-center gap-0.5 rounded px-0.5 hover:bg-white/10"
            onClick={() => {
              props.onTransformStart?.();
              props.onUpdateBBox({ ...box.bbox, rotation: rotateBy45(rotation) });
            }}
          >
            <RotateCw className="h-3 w-3" />
            {angle > 0 && (
              <span className="font-mono text-[9px] font-bold text-cyan-400">{angle}°</span>
            )}
          </button>
          {angle > 0 && (
            <button
              type="button"
              title="Reset angle to 0°"
              className="rounded px-1 font-mono hover:bg-white/10"
              onClick={() => {
                props.onTransformStart?.();
                props.onUpdateBBox({ ...box.bbox, rotation: 0 });
              }}
            >
              0°
            </button>
          )}
          <button
            type="button"
            title="Remove Redaction Box (Delete)"
            className="flex h-4 w-4 items-center justify-center rounded hover:bg-rose-500/30"
            onClick={() => props.onRemove()}
          >
            <X className="h-3 w-3" />
          </button>
        </div>
      )}
      {/* The knob stands above the middle of the top edge when the bar leaves it room there,
          and below the bottom edge when the bar would reach under it. */}
      {isSelected && (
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
              onPointerDown={(event) => startResize(event, handle.type)}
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
              activeGesture === "rotate" ? "cursor-grabbing" : "cursor-grab"
            }`}
            style={{ touchAction: "none" }}
            onPointerDown={startRotate}
          >
            <RotateCw className="h-3 w-3 transition-transform group-hover:rotate-45" />
          </div>
        </>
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
