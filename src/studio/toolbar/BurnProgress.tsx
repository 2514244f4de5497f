import { Flame, X } from "lucide-react";
import { PALETTE } from "../palette";
import type { Theme } from "../store/types";

export interface BurnProgressProps {
  /** The burn's progress line; empty while it starts. */
  progressText: string;
  theme: Theme;
  onCancel: () => void;
  className?: string;
}

const BURN_PROGRESS_TONES: Record<Theme, { strip: string; cancel: string }> = {
  light: { strip: "border-orange-200 bg-orange-50 text-orange-900", cancel: "hover:bg-orange-100" },
  dark: {
    strip: "border-orange-500/20 bg-orange-500/10 text-orange-100",
    cancel: PALETTE.dark.hover,
  },
};

/** A strip that shows how far the running burn is and lets the user call it off. */
export function BurnProgress({ progressText, theme, onCancel, className = "" }: BurnProgressProps) {
  const tone = BURN_PROGRESS_TONES[theme];
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="burn-progress"
      className={`shrink-0 items-center justify-between gap-3 border-b px-3 py-1.5 text-xs ${
        tone.strip
      } ${className}`}
    >
      <span className="flex min-w-0 items-center gap-2">
        <Flame className="h-3.5 w-3.5 shrink-0 animate-pulse text-orange-500" />
        <span className="truncate font-semibold">{progressText || "Burning redactions..."}</span>
      </span>
      <button
        type="button"
        className={`flex shrink-0 items-center gap-1 rounded-lg px-2 py-1 font-semibold ${
          tone.cancel
        }`}
        onClick={onCancel}
      >
        <X className="h-3.5 w-3.5" />
        Cancel
      </button>
    </div>
  );
}
