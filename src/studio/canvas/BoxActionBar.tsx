import { RotateCw, X } from "lucide-react";
import type { BoxRect, RedactionBox, RedactionStyle } from "../../model/records";
import { nextStyle } from "../../model/redactionStyles";
import { rotateBy45 } from "../gestures/gestures";
import { SWATCH_LOOKS, StyleSwatch } from "../StyleSwatch";

export interface BoxActionBarProps {
  box: RedactionBox;
  rotation: number;
  /** The rotation rounded for display. */
  angle: number;
  /** Follows the bar's own width, which decides where the rotate knob goes. */
  measureRef: (node: HTMLDivElement | null) => void;
  onUpdateStyle: (style: RedactionStyle) => void;
  onUpdateBBox: (bbox: BoxRect) => void;
  onTransformStart?: () => void;
  onRemove: () => void;
}

/** The small bar above a selected or hovered box: its code, style, rotation and removal. */
export function BoxActionBar(props: BoxActionBarProps) {
  const { box, rotation, angle } = props;
  return (
    <div
      ref={props.measureRef}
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
        <StyleSwatch style={box.style} customColor={box.customColor} look={SWATCH_LOOKS.boxBar} />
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
  );
}
