import { AlertTriangle } from "lucide-react";
import type { UndrawnPage } from "../../intake/types";
import { undrawnNames } from "../../studio/canvas/undrawnNotice";
import { PagesNotice } from "./PagesNotice";

/** The result dialog's list of burned pages that differ from the original; nothing when none do. */
export function UndrawnPagesNotice({ pages }: { pages: readonly UndrawnPage[] }) {
  return (
    <PagesNotice
      id="undrawn-pages"
      icon={<AlertTriangle size={14} className="text-amber-600" />}
      title="Compare before sharing"
      intro={`Part of ${pages.length === 1 ? "this page" : "these pages"} could not be drawn, so the burned copy differs from the original there:`}
      lines={pages.map(({ page, parts }) => ({ page, text: undrawnNames(parts) }))}
    />
  );
}
