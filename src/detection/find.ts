import type { PdfPage } from "../intake/types";
import { locatorOf, padBox } from "./geometry";
import { closeUpLetterSpacing } from "./letterSpaced";
import { sameTurn } from "./turnedBoxes";
import type { BoxRect, FindHit, RedactionBox } from "../model/records";

const MIN_QUERY_LENGTH = 2;
/** A hit within this distance of an existing box, on all four values, is already covered. */
const COVER_TOLERANCE = 0.1;

/**
 * Lower-cases one code point at a time and remembers, for every code unit of the result, where
 * its code point started and ended in the original. Lower-casing can change the length ("İ"
 * becomes "i̇", two units), and the word boxes count units of the original text.
 */
interface FoldedText {
  text: string;
  start: number[];
  end: number[];
}

function foldCase(original: string): FoldedText {
  let text = "";
  const start: number[] = [];
  const end: number[] = [];
  let offset = 0;
  for (const char of original) {
    const lower = char.toLowerCase();
    for (let unit = 0; unit < lower.length; unit++) {
      start.push(offset);
      end.push(offset + char.length);
    }
    text += lower;
    offset += char.length;
  }
  return { text, start, end };
}

function rectKey(box: BoxRect): string {
  return [box.x, box.y, box.w].map((value) => value.toFixed(2)).join(",");
}

/**
 * Every case-insensitive, non-overlapping occurrence of the query in the pages' text items, in
 * page order, then item order, then position. One hit per distinct rectangle within an item, so
 * an item without word boxes yields at most one.
 */
export function findTextOnPages(pages: readonly PdfPage[], query: string): FindHit[] {
  const needle = foldCase(query.trim()).text;
  if (needle.length < MIN_QUERY_LENGTH) return [];
  const hits: FindHit[] = [];
  for (const page of pages) {
    for (const item of page.textItems) {
      const raw = item.str ?? "";
      const text = raw.trim();
      if (text === "") continue;
      const locator = locatorOf(item, text === raw);
      const itemBox = padBox(item.leftPct, item.topPct, item.widthPct, item.heightPct);
      const seen = new Set<string>();
      const search = (within: string, toText: (offset: number) => number) => {
        const folded = foldCase(within);
        let pos = 0;
        while (pos <= folded.text.length - needle.length) {
          const idx = folded.text.indexOf(needle, pos);
          if (idx < 0) break;
          pos = idx + needle.length;
          const from = toText(folded.start[idx]);
          const to = toText(folded.end[idx + needle.length - 1] - 1) + 1;
          const box = locator?.(from, to - from) ?? itemBox;
          const key = rectKey(box);
          if (seen.has(key)) continue;
          seen.add(key);
          hits.push({ page: page.pageNumber, bbox: box, context: text });
        }
      };
      search(text, (offset) => offset);
      // Letter-spaced text is searched closed up as well, as the page shows it.
      const closed = closeUpLetterSpacing(item, text);
      if (closed) search(closed.text, (offset) => closed.from[offset]);
    }
  }
  return hits;
}

/**
 * Only a box that will actually be burned over the same spot covers a hit: a dismissed box is not
 * painted, and one turned otherwise than the hit (a hit on a turned line is turned with it) no
 * longer lies over the words.
 */
function coversHit(box: RedactionBox, hit: FindHit): boolean {
  if (!box.active || !sameTurn(box.bbox, hit.bbox) || box.page !== hit.page) return false;
  return (
    Math.abs(box.bbox.x - hit.bbox.x) < COVER_TOLERANCE &&
    Math.abs(box.bbox.y - hit.bbox.y) < COVER_TOLERANCE &&
    Math.abs(box.bbox.w - hit.bbox.w) < COVER_TOLERANCE &&
    Math.abs(box.bbox.h - hit.bbox.h) < COVER_TOLERANCE
  );
}

/**
 * The blackout boxes for the hits that no box covers yet, numbered after the search boxes in the
 * list. Empty when every hit is covered: the caller then makes no undo step.
 */
export function makeSearchBoxes(
  boxes: readonly RedactionBox[],
  hits: readonly FindHit[],
  term: string,
  nowMs: number = Date.now(),
): RedactionBox[] {
  const fresh = hits.filter((hit) => !boxes.some((box) => coversHit(box, hit)));
  const trimmed = term.trim();
  const ms = Math.floor(nowMs);
  const numbered = boxes.filter((box) => box.type === "search").length;
  return fresh.map((hit, i) => ({
    id: `search-${ms}-${i}`,
    refCode: `FR-${String(numbered + i + 1).padStart(2, "0")}`,
    category: "custom",
    type: "search",
    label: `Find: "${trimmed}"`,
    valuePreview: trimmed,
    bbox: { ...hit.bbox },
    active: true,
    page: hit.page,
    style: "blackout",
  }));
}
