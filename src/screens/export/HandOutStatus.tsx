import type { SaveResult } from "../../foundation/shareSave";

export interface HandOutStatusProps {
  outcome: SaveResult;
  onDismiss: () => void;
}

/** What the desktop shell reported for the last Share or certificate download. */
export function HandOutStatus({ outcome, onDismiss }: HandOutStatusProps) {
  return (
    <p
      role="status"
      data-testid="hand-out-status"
      className={`mt-3 text-center text-xs break-all ${
        outcome.ok ? "text-emerald-600" : "text-rose-600"
      }`}
    >
      {outcome.message}
      {!outcome.ok && (
        <button
          type="button"
          aria-label="Dismiss the failure"
          className="ml-2 font-semibold hover:underline"
          onClick={onDismiss}
        >
          Dismiss
        </button>
      )}
    </p>
  );
}
