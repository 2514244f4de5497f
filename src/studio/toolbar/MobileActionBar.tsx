import { Share2, Sparkles, Trash2 } from "lucide-react";
import { BurnButton, ExportButton } from "./BurnExportButtons";
import { HistoryButtons } from "./HistoryButtons";
import { PALETTE } from "../palette";
import type { Theme } from "../store/types";

export interface MobileActionBarProps {
  activeCount: number;
  totalBoxesCount: number;
  isBurned: boolean;
  theme: Theme;
  canUndo: boolean;
  canRedo: boolean;
  onUndo: () => void;
  onRedo: () => void;
  onBurnRedactions: () => void;
  onOpenExportModal: () => void;
  onToggleMobileSidebar: () => void;
  isMobileSidebarOpen: boolean;
  onClearCanvas: () => void;
}

// The row must fit a 320 px phone: below 420 px the spacing tightens, and on the narrowest
// phones the Export and assistant labels fold into their icons (titles and names stay).
const BUTTON =
  "inline-flex h-9 shrink-0 items-center justify-center gap-1.5 rounded-xl px-2.5 text-xs font-semibold whitespace-nowrap transition-transform active:scale-95 max-[420px]:px-2";
const ROW_GAP = "gap-1.5 max-[420px]:gap-1";

interface MobileBarTone {
  plain: string;
  bar: string;
  history: string;
  assistant: string;
  clear: string;
}

const { light, dark } = PALETTE;

const MOBILE_BAR_TONES: Record<Theme, MobileBarTone> = {
  light: {
    plain: light.ink,
    bar: `${light.line} bg-white/95 ${light.ink}`,
    history: `${light.line} ${light.tray}`,
    assistant: `${light.accentWash} text-blue-600`,
    clear: light.danger,
  },
  dark: {
    plain: dark.ink,
    bar: `${dark.line} bg-[#0f1118]/95 ${dark.ink}`,
    history: `${dark.line} ${dark.tray}`,
    assistant: `${dark.accentWash} text-blue-400`,
    clear: dark.danger,
  },
};

/** The bottom bar of narrow windows: history, the assistant drawer, burn and export. */
export function MobileActionBar(props: MobileActionBarProps) {
  const tone = MOBILE_BAR_TONES[props.theme];
  const plain = tone.plain;
  return (
    <div
      data-testid="mobile-action-bar"
      className={`relative z-30 shrink-0 border-t backdrop-blur-md md:hidden ${tone.bar}`}
      style={{
        paddingBottom: "max(env(safe-area-inset-bottom, 0px), 8px)",
        paddingLeft: "max(env(safe-area-inset-left, 0px), 8px)",
        paddingRight: "max(env(safe-area-inset-right, 0px), 8px)",
      }}
    >
      <div className={`flex h-[52px] items-center justify-between ${ROW_GAP}`}>
        <div className={`flex items-center ${ROW_GAP}`}>
          <div className={`flex items-center rounded-xl border p-0.5 ${tone.history}`}>
            <HistoryButtons
              canUndo={props.canUndo}
              canRedo={props.canRedo}
              onUndo={props.onUndo}
              onRedo={props.onRedo}
              buttonClass={`${BUTTON} px-2 ${plain} disabled:cursor-not-allowed disabled:opacity-25`}
              undoTitle="Undo"
              redoTitle="Redo"
            />
          </div>
          <button
            type="button"
            title="Redaction Assistant"
            aria-pressed={props.isMobileSidebarOpen}
            className={`${BUTTON} ${
              props.isMobileSidebarOpen ? "bg-blue-600 text-white" : tone.assistant
            }`}
            onClick={() => props.onToggleMobileSidebar()}
          >
            <Sparkles className="h-4 w-4" />
            <span className="max-[340px]:sr-only">{`AI (${props.activeCount})`}</span>
          </button>
        </div>
        <div className={`flex items-center ${ROW_GAP}`}>
          {props.totalBoxesCount > 0 && (
            <button
              type="button"
              title="Clear all zones"
              aria-label="Clear all zones"
              className={`${BUTTON} px-2 ${tone.clear}`}
              onClick={() => props.onClearCanvas()}
            >
              <Trash2 className="h-4 w-4" />
            </button>
          )}
          <BurnButton
            title="Burn Redactions: Permanently destroy sensitive text vectors and image pixels"
            className={BUTTON}
            isBurned={props.isBurned}
            activeCount={props.activeCount}
            onBurn={props.onBurnRedactions}
          />
          <ExportButton
            title="Export & Share Sanitized File"
            className={BUTTON}
            icon={Share2}
            labelClassName="max-[370px]:sr-only"
            onExport={props.onOpenExportModal}
          />
        </div>
      </div>
    </div>
  );
}
