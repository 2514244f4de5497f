import { Check, Download } from "lucide-react";
import type { SaveFeedback, SaveState } from "./saveFeedback";

export interface SaveButtonProps {
  feedback: SaveFeedback;
  /** The button's label while it has nothing to report. */
  label: string;
  neutralTone: string;
  onSave: () => void;
}

/** The export dialog's Save button, which reports how the save went in place of its label. */
export function SaveButton({ feedback, label, neutralTone, onSave }: SaveButtonProps) {
  const look: Record<SaveState, string> = {
    idle: neutralTone,
    saving: `${neutralTone} opacity-70 cursor-wait`,
    saved: "bg-emerald-700 text-white",
    error: "bg-rose-700 text-white text-xs",
  };
  const { state } = feedback;
  return (
    <button
      type="button"
      data-testid="save-button"
      disabled={state === "saving"}
      className={`flex min-w-0 items-center justify-center gap-2 rounded-xl px-2 py-3 text-sm font-semibold break-all ${look[state]}`}
      onClick={onSave}
    >
      {state === "saved" ? <Check size={16} /> : <Download size={16} />} {feedback.message ?? label}
    </button>
  );
}
