import { CircleCheck, Trash2 } from "lucide-react";
import { memo } from "react";
import type { RedactionBox, RedactionStyle } from "../../model/records";
import { nextStyle } from "../../model/redactionStyles";
import type { PanelTone } from "./panelTones";
import { StyleSwatch } from "../StyleSwatch";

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
  tone: PanelTone;
  handlers: RowHandlers;
}) {
  const { box, isSelected, isHovered, tone, handlers } = props;
  const tint = isSelected ? tone.rowSelected : isHovered ? tone.rowHovered : tone.rowIdle;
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
            <span className={`shrink-0 rounded px-1 font-mono text-[9px] ${tone.pageBadge}`}>
              P{box.page}
            </span>
          ) : null}
        </div>
        <div className={`max-w-[140px] truncate font-mono text-[10px] ${tone.muted}`}>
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
          className={`flex h-6 w-6 items-center justify-center rounded-md ${tone.hover}`}
          onClick={() => handlers.onUpdateStyle(box.id, nextStyle(box.style))}
        >
          <StyleSwatch style={box.style} customColor={box.customColor} look={tone.swatch} />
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
