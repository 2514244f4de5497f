import { padBox, placedSpan, type WordLocator } from "./geometry";
import { detectLabelledCells } from "./labelledCells";
import { closeUpLetterSpacing } from "./letterSpaced";
import { detectAcrossLineEnds } from "./lineEnds";
import { detectEveryInTextItem, detectInTextItem } from "./recognise";
import { scanItemOf } from "./scanItem";
import { coverOfBoth, isTurned, overlapShare, type PageShape } from "./turnedBoxes";
import type { RedactionBox, RedactionStyle, TextItem } from "../model/records";

/** Share of the smaller rectangle that another must cover, strictly exceeded, to be merged. */
const MERGE_OVERLAP_SHARE = 0.35;

/** The boxes proposed for one page's text items, in the given style, overlaps merged. */
export function detectOnPage(
  items: readonly TextItem[],
  pageNumber: number,
  style: RedactionStyle,
): RedactionBox[] {
  const boxes: RedactionBox[] = [];
  items.forEach((item, index) => {
    const text = (item.str ?? "").trim();
    if (!text) return;
    const words = item.words;
    const scanItem = scanItemOf(item, pageNumber, index);
    const { locate } = scanItem;
    const closed = closeUpLetterSpacing(item, text);
    if (closed) {
      // Offsets in the closed text go back to the characters they came from; a match that
      // spans a dropped blank covers it too.
      const from = closed.from;
      const backTo: WordLocator | undefined =
        locate &&
        ((start, length) => locate(from[start], from[start + length - 1] + 1 - from[start]));
      boxes.push(
        ...detectEveryInTextItem({ ...scanItem, str: closed.text, locate: backTo }, style),
      );
    }
    if ((item.itemCount ?? 1) === 1) {
      // Where the glyphs are placed, each value gets its own box over them; else the first
      // value found boxes the item.
      const every = item.glyphs && item.glyphs.length > 0 && locate;
      boxes.push(...(every ? detectEveryInTextItem : detectInTextItem)(scanItem, style));
      return;
    }
    // A run joined from several items is searched for every value it holds, and each of its
    // pieces on its own as well, as it was delivered: a value that the joined text hides (after
    // a labelled number whose first match fails, say) is still found where the piece shows it.
    boxes.push(...detectEveryInTextItem(scanItem, style));
    for (const piece of words ?? []) {
      const box = padBox(piece.x, piece.y, piece.w, piece.h);
      const str = text.slice(piece.start, piece.end);
      boxes.push(
        ...detectInTextItem(
          {
            str,
            leftPct: box.x,
            topPct: box.y,
            widthPct: box.w,
            heightPct: box.h,
            page: pageNumber,
            index,
            locate: item.glyphs && locate ? shifted(locate, piece.start) : undefined,
          },
          style,
        ),
      );
    }
  });
  boxes.push(...detectAcrossLineEnds(items, pageNumber, style));
  boxes.push(...detectLabelledCells(items, pageNumber, style));
  return mergeOverlappingDetections(boxes, pageShapeOf(items));
}

/**
 * The page's size as its glyph spans give it. Only glyph spans turn a box, so a page without
 * them has no turned box to measure, and any shape serves it.
 */
function pageShapeOf(items: readonly TextItem[]): PageShape {
  const span = items.find((item) => item.glyphs && item.glyphs.length > 0)?.glyphs?.[0];
  if (!span) return { width: 1, height: 1 };
  const placed = placedSpan(span);
  return { width: placed.pageWidth, height: placed.pageHeight };
}

const shifted =
  (locate: WordLocator, by: number): WordLocator =>
  (start, length) =>
    locate(start + by, length);

/**
 * One pass that folds each box into the first earlier kept box on its page that it largely
 * covers (or that largely covers it). The kept box keeps its record and grows to the union; kept
 * boxes are not compared with each other again, so two that come to overlap only after a growth
 * both stay. A piece of a value broken across lines and a box found on one line are never folded
 * together: dismissing either would otherwise uncover what the other still claims to cover.
 * Where a box is turned, its figures before the turn are not where it lies: the overlap is
 * measured on `page` (the page's size in points) and the union covers both as they lie.
 */
export function mergeOverlappingDetections(
  boxes: readonly RedactionBox[],
  page: PageShape,
): RedactionBox[] {
  const kept: RedactionBox[] = [];
  for (const box of boxes) {
    const b = box.bbox;
    const taker = kept.findIndex((keptBox) => {
      if (keptBox.page !== box.page) return false;
      if ((keptBox.findingId === undefined) !== (box.findingId === undefined)) return false;
      const k = keptBox.bbox;
      if (isTurned(k) || isTurned(b)) return overlapShare(k, b, page) > MERGE_OVERLAP_SHARE;
      const left = Math.max(k.x, b.x);
      const top = Math.max(k.y, b.y);
      const right = Math.min(k.x + k.w, b.x + b.w);
      const bottom = Math.min(k.y + k.h, b.y + b.h);
      if (right <= left || bottom <= top) return false;
      const overlap = (right - left) * (bottom - top);
      return overlap / Math.min(k.w * k.h, b.w * b.h) > MERGE_OVERLAP_SHARE;
    });
    if (taker < 0) {
      kept.push(box);
      continue;
    }
    const k = kept[taker].bbox;
    if (isTurned(k) || isTurned(b)) {
      kept[taker] = { ...kept[taker], bbox: coverOfBoth(k, b, page) };
      continue;
    }
    const x = Math.min(k.x, b.x);
    const y = Math.min(k.y, b.y);
    kept[taker] = {
      ...kept[taker],
      bbox: {
        x,
        y,
        w: Math.max(k.x + k.w, b.x + b.w) - x,
        h: Math.max(k.y + k.h, b.y + b.h) - y,
      },
    };
  }
  return kept;
}
