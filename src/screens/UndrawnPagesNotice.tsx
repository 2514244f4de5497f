import { AlertTriangle } from "lucide-react";
import type { UndrawnPage } from "../intake/types";
import { undrawnNames } from "../studio/undrawnNotice";

/** The result dialog's list of burned pages that differ from the original; nothing when none do. */
export function UndrawnPagesNotice({ pages }: { pages: readonly UndrawnPage[] }) {
  if (pages.length === 0) return null;
  return (
    <div
      role="note"
      aria-labelledby="undrawn-heading"
      data-testid="undrawn-pages"
      className="mt-5 rounded-2xl border border-amber-400/60 bg-amber-50 p-4 text-xs text-amber-950"
    >
      <div id="undrawn-heading" className="flex items-center gap-1.5 font-bold">
        <AlertTriangle size={14} className="text-amber-600" /> Compare before sharing
      </div>
      <p className="mt-1">
        Part of {pages.length === 1 ? "this page" : "these pages"} could not be drawn, so the burned
        copy differs from the original there:
      </p>
      <ul className="mt-1.5 list-disc pl-5">
        {pages.map(({ page, parts }) => (
          <li key={page}>
            Page {page}: {undrawnNames(parts)}
          </li>
        ))}
      </ul>
    </div>
  );
}
