import { X } from "lucide-react";

const STALLED_LOAD_HINT =
  "Still working on this file. If it seems stuck, press Cancel to stop and choose another.";

export interface LoadBusyViewProps {
  progressText: string;
  /** The load's progress line has not moved for a while: mention Cancel. */
  stalled: boolean;
  /** Calls the running load off; shown as the Cancel button when given. */
  onCancel?: () => void;
  buttonTone: string;
}

/** What the drop zone shows while a file loads. */
export function LoadBusyView({ progressText, stalled, onCancel, buttonTone }: LoadBusyViewProps) {
  return (
    <div className="flex flex-col items-center gap-4" role="status">
      <div className="relative h-14 w-14">
        <span className="absolute inset-0 animate-pulse rounded-full border-4 border-blue-500/20" />
        <span className="absolute inset-0 animate-spin rounded-full border-4 border-transparent border-t-blue-500" />
      </div>
      <p className="text-sm font-semibold">{progressText || "Processing on-device..."}</p>
      <p className="font-mono text-xs opacity-60">Running local cryptographic scanner</p>
      {stalled && <p className="max-w-sm text-xs opacity-80">{STALLED_LOAD_HINT}</p>}
      {onCancel && (
        <button
          type="button"
          className={`flex cursor-pointer items-center gap-1.5 rounded-xl px-4 py-2 text-sm font-semibold ${buttonTone}`}
          onClick={(event) => {
            // The drop zone around it opens the file picker on a click.
            event.stopPropagation();
            onCancel();
          }}
        >
          <X size={16} />
          Cancel
        </button>
      )}
    </div>
  );
}
