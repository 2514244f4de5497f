// A value broken at a line end ("219-" and "09-9999", an IBAN whose groups wrap) is no value on
// either line. Where a line ends in what could be the start of one and the next line of the same
// block begins with more of it, the two are also scanned as one text; a value found across the
// break gets one box on each line, and the two boxes are one finding.
import { locatorOf, padBox, type WordLocator } from "./geometry";
import { detectEveryInTextItem } from "./recognise";
import { RECOGNISERS } from "./recognisers";
import type { ScanItem } from "./scanItem";
import type { BoxRect, RedactionBox, RedactionStyle, TextItem } from "../model/records";

/** The ends of a line that a value may go on from, each once though several recognisers share it. */
const OPEN_ENDS = [...new Set(RECOGNISERS.flatMap((recogniser) => recogniser.openEnds ?? []))];

// Only whether a line's end matches is asked, so the order of the alternatives does not matter.
const endingInOneOf = (sources: string[]) =>
  new RegExp(`(?:${[...new Set(sources)].join("|")})$`, "i");

const OPEN_END = endingInOneOf(OPEN_ENDS.map((end) => end.shape));
/** The cheap test of what every open end finishes with, that spares most lines the whole pattern. */
const OPEN_END_FINISH = endingInOneOf(OPEN_ENDS.flatMap((end) => end.finishes));
const OPEN_END_FINISH_REACH = Math.max(...OPEN_ENDS.map((end) => end.finishReach));
const OPEN_END_REACH = Math.max(...OPEN_ENDS.map((end) => end.reach));
const CONTINUATION = /^[A-Z0-9]/i;
/** Heights of the two lines may differ by this ratio and still be one block's. */
const SAME_SIZE = 1.15;
/** The next baseline lies between these many line heights below. */
const NEXT_LINE_MIN = 0.7;
const NEXT_LINE_MAX = 2.2;
/** Left edges this close (percent of the page width) are one block's. */
const SAME_LEFT_PCT = 1;

/** Whether `next` is the line after `line` in the same block of text. */
function isNextLine(line: TextItem, next: TextItem): boolean {
  const [a, b] = [line.heightPct, next.heightPct];
  if (!(a > 0 && b > 0) || Math.max(a, b) > SAME_SIZE * Math.min(a, b)) return false;
  const down = next.topPct - line.topPct;
  if (down < NEXT_LINE_MIN * a || down > NEXT_LINE_MAX * a) return false;
  return Math.abs(next.leftPct - line.leftPct) <= SAME_LEFT_PCT;
}

/** The box of a range of one line's text: over its glyphs or words, else the padded line. */
function boxIn(item: TextItem, text: string, start: number, end: number): BoxRect {
  const locate: WordLocator | undefined = locatorOf(item, text === (item.str ?? ""));
  const from = Math.max(0, start);
  const to = Math.min(text.length, end);
  return (
    locate?.(from, to - from) ?? padBox(item.leftPct, item.topPct, item.widthPct, item.heightPct)
  );
}

/** The values in a text with the range each covers; null when the ranges cannot be told. */
function valuesIn(text: string, page: number, index: number, style: RedactionStyle) {
  const ranges: { start: number; end: number }[] = [];
  const scanItem: ScanItem = {
    str: text,
    leftPct: 0,
    topPct: 0,
    widthPct: 0,
    heightPct: 0,
    page,
    index,
    locate: (start, length) => {
      ranges.push({ start, end: start + length });
      return { x: 0, y: 0, w: 0, h: 0 };
    },
  };
  const values = detectEveryInTextItem(scanItem, style);
  // Each value's range is what its box was asked for; without one for every value the ranges
  // cannot be told apart.
  if (ranges.length !== values.length) return null;
  return values.map((value, k) => ({ value, ...ranges[k] }));
}

/**
 * The values that run on from one line into the next, one box on each line, in page order.
 * `items` are the page's runs; `index` is the position of each in the page's list.
 */
export function detectAcrossLineEnds(
  items: readonly TextItem[],
  pageNumber: number,
  style: RedactionStyle,
): RedactionBox[] {
  const boxes: RedactionBox[] = [];
  let previous = -1;
  items.forEach((item, index) => {
    const text = (item.str ?? "").trim();
    if (!text) return;
    const before = previous;
    previous = index;
    if (before < 0 || !CONTINUATION.test(text)) return;
    const line = items[before];
    const lineText = (line.str ?? "").trim();
    // The tail is enough for the longest open end (an IBAN's first groups).
    if (!isNextLine(line, item)) return;
    if (!OPEN_END_FINISH.test(lineText.slice(-OPEN_END_FINISH_REACH))) return;
    if (!OPEN_END.test(lineText.slice(-OPEN_END_REACH))) return;
    // A hyphen at the end joins without a blank; a group break is a blank.
    const joint = lineText.endsWith("-") ? "" : " ";
    const nextAt = lineText.length + joint.length;
    // A value the line holds whole is found on it already; one that runs on from it into the
    // next line's first words (an IBAN's check passing by chance) is not a broken value. So a
    // line whose own value reaches its end has nothing to find across the break.
    const own = valuesIn(lineText, pageNumber, before, style);
    if (!own || own.some((found) => found.end >= lineText.length)) return;
    const joined = valuesIn(lineText + joint + text, pageNumber, before, style);
    if (!joined) return;
    joined.forEach(({ value, start, end }) => {
      if (start >= lineText.length || end <= nextAt) return;
      if (own.some((found) => found.end > start)) return;
      // The two pieces are one finding, named after the first.
      boxes.push(
        { ...value, bbox: boxIn(line, lineText, start, lineText.length), findingId: value.id },
        {
          ...value,
          id: value.id.replace(`-${pageNumber}-${before}-`, `-${pageNumber}-${index}-`),
          bbox: boxIn(item, text, 0, end - nextAt),
          findingId: value.id,
        },
      );
    });
  });
  return boxes;
}
