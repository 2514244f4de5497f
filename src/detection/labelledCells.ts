// A label in a cell of its own: "Sort code" | "30-96-48" in a table row, "Routing No." and its
// number in two columns of a form. A person reads the row across whatever gap the table puts
// between the cells; the labelled rules read the label that ends one item and the value that
// begins the nearest item to its right on the same line, and box the value alone.
import { detectLabelledValue, endsInLabel } from "./recognisers";
import { scanItemOf } from "./scanItem";
import type { RedactionBox, RedactionStyle, TextItem } from "../model/records";

/** Least share of the lower item's height that two items of one line overlap across it. */
const SAME_LINE_SHARE = 0.6;
/** Heights this far apart (ratio) are not one line of text. */
const HEIGHT_RATIO = 1.5;
/** How far, in item heights, the value may start before the label ends (a tight table). */
const OVERLAP_HEIGHTS = 0.3;

function onOneLine(a: TextItem, b: TextItem): boolean {
  const low = Math.min(a.heightPct, b.heightPct);
  if (!(low > 0) || Math.max(a.heightPct, b.heightPct) > low * HEIGHT_RATIO) return false;
  const overlap =
    Math.min(a.topPct + a.heightPct, b.topPct + b.heightPct) - Math.max(a.topPct, b.topPct);
  return overlap >= SAME_LINE_SHARE * low;
}

/** The item that starts nearest after `label` ends, on its line; -1 when none does. */
function nextOnLine(items: readonly TextItem[], at: number): number {
  const label = items[at];
  const end = label.leftPct + label.widthPct - OVERLAP_HEIGHTS * label.heightPct;
  let best = -1;
  items.forEach((item, i) => {
    if (i === at || !item.str?.trim() || item.leftPct < end) return;
    if (!onOneLine(label, item)) return;
    if (best < 0 || item.leftPct < items[best].leftPct) best = i;
  });
  return best;
}

/** Boxes of the labelled values whose label stands in the item before them on their line. */
export function detectLabelledCells(
  items: readonly TextItem[],
  pageNumber: number,
  style: RedactionStyle,
): RedactionBox[] {
  const boxes: RedactionBox[] = [];
  items.forEach((item, index) => {
    const label = (item.str ?? "").trim();
    if (!label || !endsInLabel(label)) return;
    const next = nextOnLine(items, index);
    if (next < 0) return;
    boxes.push(...detectLabelledValue(label, scanItemOf(items[next], pageNumber, next), style));
  });
  return boxes;
}
