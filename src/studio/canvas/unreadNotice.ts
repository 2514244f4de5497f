// How the studio and the result dialog name a page whose text could not be read. Detection reads
// only the text layer, so such a page is the user's to review by eye.
import type { UnreadPage, UnreadText } from "../../intake/types";

const WHY: Record<UnreadText, string> = {
  none: "it has no text that could be read",
  garbled: "its font does not say which letters it draws",
  hidden: "its only text is an invisible layer over a picture, as a scan read by OCR has",
};

/** Why, in a few words, for the result dialog's list. */
export function unreadReason(reason: UnreadText): string {
  return WHY[reason];
}

/** The notice over a page whose text could not be read; null for a page read normally. */
export function unreadPageNotice(reason: UnreadText | undefined): string | null {
  if (!reason) return null;
  const found =
    reason === "hidden"
      ? "Suggestions here follow that layer and may miss what the picture shows"
      : "Nothing on it was suggested";
  return `This page's text could not be read: ${WHY[reason]}. ${found}. Review it by eye and draw zones over what must go.`;
}

/** "Page 3", "Pages 1, 2 and 5": the pages of a list, for a sentence. */
export function pageList(pages: readonly UnreadPage[]): string {
  const numbers = pages.map((entry) => String(entry.page));
  if (numbers.length === 1) return `Page ${numbers[0]}`;
  return `Pages ${numbers.slice(0, -1).join(", ")} and ${numbers[numbers.length - 1]}`;
}
