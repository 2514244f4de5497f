import { locatorOf, padBox } from "./geometry";
import type { ScanItem } from "./recognisers";
import type { TextItem } from "../model/records";

/**
 * A text item as the recognisers read it: its trimmed text over its padded rectangle, with a
 * locator where its word boxes or glyphs index that text.
 */
export function scanItemOf(item: TextItem, page: number, index: number): ScanItem {
  const raw = item.str ?? "";
  const text = raw.trim();
  const padded = padBox(item.leftPct, item.topPct, item.widthPct, item.heightPct);
  return {
    str: text,
    leftPct: padded.x,
    topPct: padded.y,
    widthPct: padded.w,
    heightPct: padded.h,
    page,
    index,
    locate: locatorOf(item, text === raw),
  };
}
