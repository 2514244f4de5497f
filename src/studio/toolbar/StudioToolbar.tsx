import { Download, Hand, MousePointer2, SquareDashed, Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import type { RedactionStyle, Tool } from "../../model/records";
import { TOOLS } from "../../model/tools";
import { BurnButton, ExportButton } from "./BurnExportButtons";
import { HistoryButtons } from "./HistoryButtons";
import { PALETTE } from "../palette";
import { StyleGroup } from "./StyleGroup";
import type { Theme } from "../store/types";

export interface StudioToolbarProps {
  activeTool: Tool;
  activeStyle: RedactionStyle;
  customColor: string;
  activeCount: number;
  totalBoxesCount: number;
  isBurned: boolean;
  theme: Theme;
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

const TOOL_ICONS: Record<Tool, ReactNode> = {
  select: <MousePointer2 className="h-4 w-4" />,
  draw: <SquareDashed className="h-4 w-4" />,
  pan: <Hand className="h-4 w-4" />,
};

// Buttons hidden below a breakpoint use `max-*:hidden`: a plain `hidden` would lose to the
// `inline-flex` here, which the stylesheet emits after it.
const BUTTON =
  "inline-flex h-8 shrink-0 items-center gap-1.5 rounded-lg px-2.5 text-xs font-semibold whitespace-nowrap transition-colors";

interface ToolbarTone {
  plain: string;
  tray: string;
  bar: string;
  clear: string;
}

const { light, dark } = PALETTE;

const TOOLBAR_TONES: Record<Theme, ToolbarTone> = {
  light: {
    plain: `${light.ink} ${light.hover}`,
    tray: `${light.tray} border ${light.line}`,
    bar: `${light.line} bg-white/95 ${light.ink}`,
    clear: `${light.danger} hover:bg-rose-100`,
  },
  dark: {
    plain: `${dark.ink} ${dark.hover}`,
    tray: `${dark.tray} border ${dark.line}`,
    bar: `${dark.line} bg-[#12151e] ${dark.ink}`,
    clear: `${dark.danger} hover:bg-rose-500/20`,
  },
};

/** The bar under the header: tools, history, styles, and the burn and export. */
export function StudioToolbar(props: StudioToolbarProps) {
  const tone = TOOLBAR_TONES[props.theme];
  const shownStyle =
    props.hasSelectedBox && props.selectedBoxStyle ? props.selectedBoxStyle : props.activeStyle;
  const shownColor =
    props.hasSelectedBox && props.selectedBoxColor ? props.selectedBoxColor : props.customColor;

  const plain = tone.plain;
  const tray = tone.tray;

  return (
    <div
      data-testid="studio-toolbar"
      className={`flex h-[52px] shrink-0 items-center justify-between gap-3 overflow-x-auto border-b px-3 [-webkit-overflow-scrolling:touch] ${
        tone.bar
      }`}
    >
      <div className="flex shrink-0 items-center gap-2">
        <div className={`flex items-center gap-0.5 rounded-xl p-0.5 ${tray}`}>
          {TOOLS.map(({ id: tool, label, title }) => (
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
              {TOOL_ICONS[tool]}
              {label}
            </button>
          ))}
        </div>
        <div className={`hidden items-center gap-0.5 rounded-xl p-0.5 md:flex ${tray}`}>
          <HistoryButtons
            canUndo={props.canUndo}
            canRedo={props.canRedo}
            onUndo={props.onUndo}
            onRedo={props.onRedo}
            buttonClass={`${BUTTON} ${plain} disabled:cursor-not-allowed disabled:opacity-30`}
            undoTitle="Undo (⌘Z / Ctrl+Z)"
            redoTitle="Redo (⇧⌘Z / Ctrl+Y)"
          />
        </div>
      </div>

      <div className="flex shrink-0 items-center gap-2">
        <StyleGroup
          theme={props.theme}
          shownStyle={shownStyle}
          shownColor={shownColor}
          buttonClass={BUTTON}
          trayClass={tray}
          plainClass={plain}
          onSetStyle={props.onSetStyle}
        />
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
    </div>
  );
}
