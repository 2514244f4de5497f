import { CircleCheck, Trash2 } from "lucide-react";
import { memo } from "react";
import type { RedactionBox, RedactionStyle } from "../detection/types";
import { nextStyle } from "./gestures";
import { SWATCH_LOOKS, StyleSwatch } from "./StyleSwatch";

export interface RowHandlers {
  onSelect: (box: RedactionBox) => void;
  onHover: (id: string | null) => void;
  onToggleActive: (id: string) => void;
  onUpdateStyle: (id: string, style: RedactionStyle) => void;
  onRemove: (id: string) => void;
}

// Rows are memoised with stable handlers so that a drag on the canvas, which replaces one box,
// re-renders one row and not the whole list.
export const BoxRow = memo(function BoxRow(props: {
  box: RedactionBox;
  isSelected: boolean;
  isHovered: boolean;
  light: boolean;
  handlers: RowHandlers;
}) {
  const { box, isSelected, isHovered, light, handlers } = props;
  const tint = isSelected
    ? light
      ? "bg-blue-50 border-l-[3px] border-blue-600"
      : "bg-blue-500/10 border-l-2 border-blue-400"
    : isHovered
      ? light
        ? "bg-black/[0.03] border-l-[3px] border-transparent"
        : "bg-white/5 border-l-2 border-transparent"
      : light
        ? "border-l-[3px] border-transparent"
        : "border-l-2 border-transparent";
  return (
    <div
      data-box-row={box.id}
      className={`flex cursor-pointer items-center gap-2 px-3 py-2 ${tint} ${
        box.active ? "" : "opacity-40"
      }`}
      onPointerEnter={() => handlers.onHover(box.id)}
      onPointerLeave={() => handlers.onHover(null)}
      onClick={() => handlers.onSelect(box)}
    >
      <button
        type="button"
        title={box.active ? "Active (Click to disable)" : "Disabled (Click to enable)"}
        className={box.active ? "text-emerald-500" : "text-gray-400"}
        onClick={(event) => {
          event.stopPropagation();
          handlers.onToggleActive(box.id);
        }}
      >
        <CircleCheck className="h-4 w-4" />
      </button>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-1.5">
          <span className="truncate text-xs font-bold">{box.label}</span>
          {box.page ? (
            <span
              className={`shrink-0 rounded px-1 font-mono text-[9px] ${
                light ? "bg-black/5 text-gray-600" : "bg-white/10 text-zinc-400"
              }`}
            >
              P{box.page}
            </span>
          ) : null}
        </div>
        <div
          className={`max-w-[140px] truncate font-mono text-[10px] ${
            light ? "text-gray-600" : "text-zinc-400"
          }`}
        >
          {box.valuePreview}
        </div>
      </div>
      <div
        className="flex shrink-0 items-center gap-1"
        onClick={(event) => event.stopPropagation()}
      >
        <button
          type="button"
          title={`Current style: ${box.style} (Click to toggle)`}
          className={`flex h-6 w-6 items-center justify-center rounded-md ${
            light ? "hover:bg-black/5" : "hover:bg-white/10"
          }`}
          onClick={() => handlers.onUpdateStyle(box.id, nextStyle(box.style))}
        >
          <StyleSwatch
            style={box.style}
            customColor={box.customColor}
            look={light ? SWATCH_LOOKS.lightList : SWATCH_LOOKS.darkList}
          />
        </button>
        <button
          type="button"
          title="Delete this redaction box"
          className="flex h-6 w-6 items-center justify-center rounded-md text-gray-400 hover:bg-rose-500/10 hover:text-rose-500"
          onClick={() => handlers.onRemove(box.id)}
        >
          <Trash2 className="h-3.5 w-3.5" />
        </button>
      </div>
    </div>
  );
});
