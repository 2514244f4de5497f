// A label in a cell of its own: "Sort code" | "30-96-48" in a table row, "Routing No." and its
// number in two columns of a form. A person reads the row across whatever gap the table puts
// between the cells; the labelled recognisers read the label that ends one item and the value that
// begins the nearest item to its right on the same line, and box the value alone.
import { boxOf } from "./recognise";
import { RECOGNISERS } from "./recognisers";
import { scanItemOf, type ScanItem } from "./scanItem";
import type { RedactionBox, RedactionStyle, TextItem } from "../model/records";

/**
 * The recognisers whose label names the value after it, in their order: only the labelled
 * numbers, as a number with no label is found in its own cell.
 */
const LABELLED = RECOGNISERS.flatMap((recogniser) => {
  const { labelled } = recogniser;
  return labelled ? [{ recogniser, labelled }] : [];
});

/** A label that may name the value in the next cell; the labelled recognisers decide. */
const LABEL_AT_END = new RegExp(
  `(?:${LABELLED.flatMap(({ labelled }) => labelled.words).join("|")})[\\s:#]*$`,
  "i",
);

/** Whether the text ends in a label that a value in the next cell may belong to. */
function endsInLabel(text: string): boolean {
  return LABEL_AT_END.test(text.length > 40 ? text.slice(-40) : text);
}

/**
 * The box of a labelled value whose label ends the item before it on its line (`label`, its
 * trimmed text) and whose value begins `value`: the value's own glyphs or words are boxed,
 * never the label's.
 */
function detectLabelledValue(
  label: string,
  value: ScanItem,
  style: RedactionStyle,
): RedactionBox[] {
  const offset = label.length + 1;
  const text = `${label} ${value.str}`;
  for (const { recogniser, labelled } of LABELLED) {
    const finding = labelled.find(text);
    if (!finding) continue;
    const { match, group } = finding;
    const found = match[group] ?? "";
    const start = match.index + match[0].indexOf(found) + (found.length - found.trimStart().length);
    if (match.index >= label.length || start < offset) continue;
    const locate = value.locate;
    const across: ScanItem = {
      ...value,
      str: text,
      locate: (from, length) => (locate ? locate(from - offset, length) : null),
    };
    return [boxOf(across, recogniser, finding, style)];
  }
  return [];
}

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
