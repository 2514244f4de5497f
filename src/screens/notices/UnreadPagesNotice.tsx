import { Eye } from "lucide-react";
import type { UnreadPage } from "../../intake/types";
import { unreadReason } from "../../studio/canvas/unreadNotice";
import { PagesNotice } from "./PagesNotice";

/** The result dialog's list of pages whose text could not be read; nothing when all were read. */
export function UnreadPagesNotice({ pages }: { pages: readonly UnreadPage[] }) {
  const one = pages.length === 1;
  return (
    <PagesNotice
      id="unread-pages"
      icon={<Eye size={14} className="text-amber-600" />}
      title="Review by eye"
      intro={`The text of ${one ? "this page" : "these pages"} could not be read, so suggestions may have missed what ${one ? "it shows" : "they show"}:`}
      lines={pages.map(({ page, reason }) => ({ page, text: unreadReason(reason) }))}
    />
  );
}
