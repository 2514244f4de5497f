const BURN_NOTICES = {
  failed: "The burn did not complete; no sanitized file was made. Please try again.",
  stale: "Boxes changed during the burn; burn again to include them.",
} as const;

/** How a burn ended that earns a line: it failed, or the boxes moved on while it ran. */
export type BurnNoticeKind = keyof typeof BURN_NOTICES;

/** The line over the studio after a burn that made no current file, until it is dismissed. */
export function BurnNotice({ kind, onDismiss }: { kind: BurnNoticeKind; onDismiss: () => void }) {
  return (
    <div
      role={kind === "failed" ? "alert" : "status"}
      className={`fixed bottom-20 left-1/2 z-40 flex -translate-x-1/2 items-center gap-3 rounded-xl px-4 py-2 text-sm text-white shadow-lg ${
        kind === "failed" ? "bg-rose-600" : "bg-slate-700"
      }`}
    >
      {BURN_NOTICES[kind]}
      <button type="button" className="font-semibold underline" onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}
