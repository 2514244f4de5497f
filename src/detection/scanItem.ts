import { locatorOf, padBox, type WordLocator } from "./geometry";
import type { TextItem } from "../model/records";

/** One text item as the recognisers see it: trimmed text and the padded item rectangle. */
export interface ScanItem {
  str: string;
  leftPct: number;
  topPct: number;
  widthPct: number;
  heightPct: number;
  /** 1-based page number. */
  page: number;
  /** Position of the item in its page's list of text items, blank items counted. */
  index: number;
  /** Present only when the item carries word boxes that index `str` as it stands. */
  locate?: WordLocator;
}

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
