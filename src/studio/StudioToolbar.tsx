import {
  ChevronDown,
  Download,
  Hand,
  MousePointer2,
  Redo2,
  SquareDashed,
  Trash2,
  Undo2,
} from "lucide-react";
import { useRef, useState, type MouseEvent, type ReactNode } from "react";
import type { RedactionStyle, Tool } from "../model/records";
import { ColorPopover } from "./ColorPopover";
import { colorPopoverPosition } from "./popover";
import { BurnButton, ExportButton } from "./BurnExportButtons";
import { SWATCH_LOOKS, StyleSwatch } from "./StyleSwatch";

export interface StudioToolbarProps {
  activeTool: Tool;
  activeStyle: RedactionStyle;
  customColor: string;
  activeCount: number;
  totalBoxesCount: number;
  isBurned: boolean;
  theme: "light" | "dark";
  hasSelectedBox: boolean;
  selectedBoxStyle?: RedactionStyle;
  selectedBoxColor?: string;
  canUndo: boolean;
  canRedo: boolean;
  onUndo: () => void;
  onRedo: () => void;
  onSetTool: (tool: Tool) => void;
  onSetStyle: (style: RedactionStyle, color?: string) => void;
  onApplyStyleToAll: (style: RedactionStyle, color: string) => void;
  onClearCanvas: () => void;
  onBurnRedactions: () => void;
  onOpenExportModal: () => void;
}

const TOOLS: { tool: Tool; label: string; title: string; icon: ReactNode }[] = [
  {
    tool: "select",
    label: "Select",
    title: "Select & Move (V): Click to select, move, or resize any box using 8 handles",
    icon: <MousePointer2 className="h-4 w-4" />,
  },
  {
    tool: "draw",
    label: "Draw Zone",
    title: "Draw Custom Zone (D): Drag anywhere on the document to redact a new area",
    icon: <SquareDashed className="h-4 w-4" />,
  },
  {
    tool: "pan",
    label: "Pan",
    title: "Pan Workspace (Space): Click and drag to scroll around zoomed documents",
    icon: <Hand className="h-4 w-4" />,
  },
];

// Buttons hidden below a breakpoint use `max-*:hidden`: a plain `hidden` would lose to the
// `inline-flex` here, which the stylesheet emits after it.
const BUTTON =
  "inline-flex h-8 shrink-0 items-center gap-1.5 rounded-lg px-2.5 text-xs font-semibold whitespace-nowrap transition-colors";

interface ToolbarTone {
  plain: string;
  tray: string;
  /** The chosen Blackout and Blur buttons; the other styles look the same in both themes. */
  blackout: string;
  blur: string;
  bar: string;
  clear: string;
}

const TOOLBAR_TONES: Record<"light" | "dark", ToolbarTone> = {
  light: {
    plain: "text-[#1d1d1f] hover:bg-black/5",
    tray: "bg-[#f5f5f7] border border-[#e5e5ea]",
    blackout: "bg-zinc-900 text-white",
    blur: "bg-zinc-800 text-white",
    bar: "border-[#e5e5ea] bg-white/95 text-[#1d1d1f]",
    clear: "bg-rose-50 text-rose-700 hover:bg-rose-100",
  },
  dark: {
    plain: "text-white hover:bg-white/10",
    tray: "bg-[#181c27] border border-white/10",
    blackout: "bg-zinc-900 text-white ring-1 ring-white/30",
    blur: "bg-white/20 text-white",
    bar: "border-white/10 bg-[#12151e] text-white",
    clear: "bg-rose-500/10 text-rose-400 hover:bg-rose-500/20",
  },
};

/** The bar under the header: tools, history, styles, and the burn and export. */
export function StudioToolbar(props: StudioToolbarProps) {
  const tone = TOOLBAR_TONES[props.theme];
  const colorButton = useRef<HTMLButtonElement>(null);
  const [popoverOpen, setPopoverOpen] = useState(false);
  const [popoverAt, setPopoverAt] = useState({ top: 0, left: 0 });

  const shownStyle =
    props.hasSelectedBox && props.selectedBoxStyle ? props.selectedBoxStyle : props.activeStyle;
  const shownColor =
    props.hasSelectedBox && props.selectedBoxColor ? props.selectedBoxColor : props.customColor;

  const plain = tone.plain;
  const tray = tone.tray;

  function styleHighlight(style: RedactionStyle): string {
    if (style !== shownStyle) return plain;
    switch (style) {
      case "blackout":
        return tone.blackout;
      case "whiteout":
        return "bg-white text-zinc-900 shadow-sm ring-1 ring-black/10";
      case "custom":
        return "bg-indigo-600 text-white";
      case "blur":
        return tone.blur;
      case "mosaic":
        return "bg-cyan-700 text-white";
    }
  }

  function toggleColorPopover(event: MouseEvent) {
    event.stopPropagation();
    props.onSetStyle("custom", shownColor);
    if (!popoverOpen && colorButton.current) {
      const rect = colorButton.current.getBoundingClientRect();
      setPopoverAt(colorPopoverPosition(rect, window.innerWidth));
    }
    setPopoverOpen(!popoverOpen);
  }

  const styleButton = (style: RedactionStyle, label: string, title: string) => (
    <button
      type="button"
      title={title}
      aria-pressed={style === shownStyle}
      className={`${BUTTON} ${styleHighlight(style)}`}
      onClick={() => props.onSetStyle(style)}
    >
      <StyleSwatch style={style} look={SWATCH_LOOKS.toolbar} />
      {label}
    </button>
  );

  return (
    <div
      data-testid="studio-toolbar"
      className={`flex h-[52px] shrink-0 items-center justify-between gap-3 overflow-x-auto border-b px-3 [-webkit-overflow-scrolling:touch] ${
        tone.bar
      }`}
    >
      <div className="flex shrink-0 items-center gap-2">
        <div className={`flex items-center gap-0.5 rounded-xl p-0.5 ${tray}`}>
          {TOOLS.map(({ tool, label, title, icon }) => (
            <button
              key={tool}
              type="button"
              title={title}
              aria-pressed={props.activeTool === tool}
              className={`${BUTTON} ${
                props.activeTool === tool ? "bg-blue-600 text-white shadow-sm" : plain
              }`}
              onClick={() => props.onSetTool(tool)}
            >
              {icon}
              {label}
            </button>
          ))}
        </div>
        <div className={`hidden items-center gap-0.5 rounded-xl p-0.5 md:flex ${tray}`}>
          <button
            type="button"
            title="Undo (⌘Z / Ctrl+Z)"
            aria-label="Undo"
            disabled={!props.canUndo}
            className={`${BUTTON} ${plain} disabled:cursor-not-allowed disabled:opacity-30`}
            onClick={() => props.onUndo()}
          >
            <Undo2 className="h-4 w-4" />
          </button>
          <button
            type="button"
            title="Redo (⇧⌘Z / Ctrl+Y)"
            aria-label="Redo"
            disabled={!props.canRedo}
            className={`${BUTTON} ${plain} disabled:cursor-not-allowed disabled:opacity-30`}
            onClick={() => props.onRedo()}
          >
            <Redo2 className="h-4 w-4" />
          </button>
        </div>
      </div>

      <div className="flex shrink-0 items-center gap-2">
        <div className={`flex items-center gap-0.5 rounded-xl p-0.5 ${tray}`}>
          {styleButton("blackout", "Blackout", "Blackout: Solid opaque black legal censor box")}
          {styleButton(
            "whiteout",
            "Whiteout",
            "Whiteout: Paper-matching pure white erasure (makes text disappear cleanly)",
          )}
          <button
            ref={colorButton}
            type="button"
            title="Color: Choose a custom corporate or brand color"
            aria-pressed={shownStyle === "custom"}
            aria-expanded={popoverOpen}
            className={`${BUTTON} ${styleHighlight("custom")} ${
              // Above the popover's full-window layer, so that a second press closes it here.
              popoverOpen ? "relative z-[10000]" : ""
            }`}
            onClick={toggleColorPopover}
          >
            <StyleSwatch
              style="custom"
              customColor={shownColor}
              look={SWATCH_LOOKS.toolbar}
              testId="color-swatch"
            />
            Color
            <ChevronDown className="h-3 w-3" />
          </button>
          {styleButton("blur", "Blur", "Blur: Gaussian blur mask (recommended for faces & photos)")}
          {styleButton(
            "mosaic",
            "Mosaic",
            "Mosaic: Blocky pixelated privacy filter (great for faces)",
          )}
        </div>
        <button
          type="button"
          title="Apply current style across all active boxes on the document"
          className={`${BUTTON} max-lg:hidden ${tray} ${plain}`}
          onClick={() => props.onApplyStyleToAll(props.activeStyle, props.customColor)}
        >
          Apply to All
        </button>
        {props.totalBoxesCount > 0 && (
          <button
            type="button"
            title="Clear All: Remove all redaction boxes from the canvas"
            // Narrow windows clear from the action bar at the bottom; one Clear on screen.
            className={`${BUTTON} max-md:hidden ${tone.clear}`}
            onClick={() => props.onClearCanvas()}
          >
            <Trash2 className="h-3.5 w-3.5" />
            Clear
          </button>
        )}
      </div>

      <div className="flex shrink-0 items-center gap-2">
        <BurnButton
          title="Burn Redactions: Permanently destroy text vectors and image pixels into the document"
          className={`${BUTTON} max-md:hidden`}
          isBurned={props.isBurned}
          activeCount={props.activeCount}
          hover
          onBurn={props.onBurnRedactions}
        />
        <ExportButton
          title="Export / Download: Save sanitized document and audit certificate"
          className={`${BUTTON} hover:bg-blue-500 max-md:hidden`}
          icon={Download}
          onExport={props.onOpenExportModal}
        />
      </div>

      {popoverOpen && (
        <ColorPopover
          theme={props.theme}
          top={popoverAt.top}
          left={popoverAt.left}
          shownColor={shownColor}
          anchor={colorButton}
          onPick={(color) => props.onSetStyle("custom", color)}
          onClose={() => setPopoverOpen(false)}
        />
      )}
    </div>
  );
}
