import { AlertTriangle, X } from "lucide-react";
import type { PageEnd } from "./pageEnd";

const PAGE_END_REASONS: Record<PageEnd, string> = {
  memory:
    "It needed more memory than this computer has. Close other programs or try a smaller file.",
  crashed: "The page stopped unexpectedly while handling it. Please try again.",
};

/** A file that ended the page once more is not to be tried again. */
const endedTwice = (name: string) =>
  `"${name}" stopped the page twice while it was being handled, so it was not opened again. This file cannot be handled here.`;

/** The start screen's alert after the desktop window had to start the page again. */
export function PageEndNotice({
  end,
  endedTwiceBy,
  tone,
  onDismiss,
}: {
  end: PageEnd;
  /** The file in hand when the page ended, if it had ended the page before. */
  endedTwiceBy?: string | null;
  /** The theme's alert text colour. */
  tone: string;
  onDismiss: () => void;
}) {
  return (
    <div
      role="alert"
      aria-labelledby="page-end-heading"
      data-testid="page-end-notice"
      className={`mt-6 flex items-start gap-3 rounded-xl border border-rose-500/40 bg-rose-500/10 px-4 py-3 text-sm ${tone}`}
    >
      <AlertTriangle size={18} className="mt-0.5 shrink-0 text-rose-500" aria-hidden="true" />
      <div className="flex-1">
        <p id="page-end-heading" className="font-bold">
          The last file could not be handled.
        </p>
        <p className="mt-0.5 opacity-90">
          {end === "crashed" && endedTwiceBy ? endedTwice(endedTwiceBy) : PAGE_END_REASONS[end]}
        </p>
      </div>
      <button
        type="button"
        aria-label="Dismiss"
        className="shrink-0 rounded-md p-1 opacity-70 hover:opacity-100"
        onClick={onDismiss}
      >
        <X size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
