import { Eye } from "lucide-react";
import type { UnreadPage } from "../intake/types";
import { unreadReason } from "../studio/unreadNotice";

/** The result dialog's list of pages whose text could not be read; nothing when all were read. */
export function UnreadPagesNotice({ pages }: { pages: readonly UnreadPage[] }) {
  if (pages.length === 0) return null;
  return (
    <div
      role="note"
      aria-labelledby="unread-heading"
      data-testid="unread-pages"
      className="mt-5 rounded-2xl border border-amber-400/60 bg-amber-50 p-4 text-xs text-amber-950"
    >
      <div id="unread-heading" className="flex items-center gap-1.5 font-bold">
        <Eye size={14} className="text-amber-600" /> Review by eye
      </div>
      <p className="mt-1">
        The text of {pages.length === 1 ? "this page" : "these pages"} could not be read, so
        suggestions may have missed what {pages.length === 1 ? "it shows" : "they show"}:
      </p>
      <ul className="mt-1.5 list-disc pl-5">
        {pages.map(({ page, reason }) => (
          <li key={page}>
            Page {page}: {unreadReason(reason)}
          </li>
        ))}
      </ul>
    </div>
  );
}
