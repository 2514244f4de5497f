import { Sparkles, X } from "lucide-react";
import type { PanelTone } from "./panelTones";

export interface AssistantHeaderProps {
  active: number;
  total: number;
  tone: PanelTone;
  /** Given, the header has a Close button (the drawer of a narrow window). */
  onClose?: () => void;
}

/** The panel's title with how many findings are active of how many. */
export function AssistantHeader({ active, total, tone, onClose }: AssistantHeaderProps) {
  return (
    <div className={`flex items-start justify-between gap-2 border-b px-4 py-3 ${tone.divider}`}>
      <div className="min-w-0">
        <div className="flex items-center gap-2">
          <Sparkles className="h-4 w-4 text-blue-500" />
          <h2 className="text-sm font-bold">Redaction Assistant</h2>
        </div>
        <p className={`mt-0.5 text-[11px] ${tone.muted}`}>
          {active} of {total} suggestions active
        </p>
      </div>
      <div className="flex shrink-0 items-center gap-1.5">
        <span className={`rounded-full px-2 py-0.5 text-[10px] font-semibold ${tone.countBadge}`}>
          {total} found
        </span>
        {onClose && (
          <button
            type="button"
            title="Close Assistant"
            className={`rounded-lg p-1 ${tone.hover}`}
            onClick={() => onClose()}
          >
            <X className="h-4 w-4" />
          </button>
        )}
      </div>
    </div>
  );
}

/** The panel's foot: the keys that act on the selection, and where the work happens. */
export function AssistantFooter({ tone }: { tone: PanelTone }) {
  return (
    <div
      className={`flex items-center justify-between border-t px-4 py-2 text-[10px] ${
        tone.divider
      } ${tone.muted}`}
    >
      <span>Keyboard: Delete / Esc</span>
      <span className={`font-mono ${tone.localBadge}`}>100% Local</span>
    </div>
  );
}
