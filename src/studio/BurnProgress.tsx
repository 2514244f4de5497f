import { Flame, X } from "lucide-react";

export interface BurnProgressProps {
  /** The burn's progress line; empty while it starts. */
  progressText: string;
  theme: "light" | "dark";
  onCancel: () => void;
  className?: string;
}

/** A strip that shows how far the running burn is and lets the user call it off. */
export function BurnProgress({ progressText, theme, onCancel, className = "" }: BurnProgressProps) {
  const light = theme === "light";
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="burn-progress"
      className={`shrink-0 items-center justify-between gap-3 border-b px-3 py-1.5 text-xs ${
        light
          ? "border-orange-200 bg-orange-50 text-orange-900"
          : "border-orange-500/20 bg-orange-500/10 text-orange-100"
      } ${className}`}
    >
      <span className="flex min-w-0 items-center gap-2">
        <Flame className="h-3.5 w-3.5 shrink-0 animate-pulse text-orange-500" />
        <span className="truncate font-semibold">{progressText || "Burning redactions..."}</span>
      </span>
      <button
        type="button"
        className={`flex shrink-0 items-center gap-1 rounded-lg px-2 py-1 font-semibold ${
          light ? "hover:bg-orange-100" : "hover:bg-white/10"
        }`}
        onClick={onCancel}
      >
        <X className="h-3.5 w-3.5" />
        Cancel
      </button>
    </div>
  );
}
