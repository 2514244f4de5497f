// Letter-spaced text reads "S S N 2 1 9 - 0 9 - 9 9 9 9": a blank between every two glyphs, so
// no pattern with a word boundary or a run of digits fits it. Such a run is also scanned closed
// up, every blank between two one-character words dropped, except the ones that are the text's
// own word breaks: a gap between two delivered pieces, or a blank whose gap is clearly wider
// than the letter gaps around it. A match in the closed text maps back to the characters it
// came from.
import { placedSpan } from "./geometry";
import type { TextItem } from "../model/records";

/** A blank this much wider than the stretch's usual blank is a word break. */
const WORD_GAP_RATIO = 1.6;
const RIGHT_TO_LEFT = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/;

export interface ClosedText {
  text: string;
  /** For every code unit of `text`, its offset in the run's text. */
  from: number[];
}

const isBlank = (text: string, i: number) => i < 0 || i >= text.length || text[i] === " ";

/** A blank at `i` with a one-character word on either side. */
function betweenSingles(text: string, i: number): boolean {
  return (
    text[i] === " " &&
    !isBlank(text, i - 1) &&
    isBlank(text, i - 2) &&
    !isBlank(text, i + 1) &&
    isBlank(text, i + 2)
  );
}

/** Four one-character words in a row: less is ordinary text ("plan a b c"). */
const SPACED_STRETCH = /(?:^| )\S(?: \S){3}(?: |$)/;

/** Offsets of the blanks that the item's geometry shows as word breaks. */
function wordBreaks(item: TextItem, text: string): Set<number> {
  const breaks = new Set<number>();
  // Between two pieces of a joined run: a blank that no piece covers.
  if (item.words && (item.itemCount ?? 1) > 1) {
    for (let i = 0; i < text.length; i++) {
      if (text[i] !== " ") continue;
      if (!item.words.some((word) => word.start <= i && i < word.end)) breaks.add(i);
    }
  }
  for (const stretch of item.glyphs ?? []) {
    const span = placedSpan(stretch);
    const count = span.edges.length / 2;
    const gaps: { at: number; width: number }[] = [];
    for (let k = 0; k < count; k++) {
      const at = span.start + k;
      if (text[at] === " ") gaps.push({ at, width: span.edges[2 * k + 1] - span.edges[2 * k] });
    }
    if (gaps.length < 2) continue;
    const usual = gaps.map((gap) => gap.width).sort((a, b) => a - b)[Math.floor(gaps.length / 2)];
    for (const gap of gaps) if (gap.width > WORD_GAP_RATIO * usual) breaks.add(gap.at);
  }
  return breaks;
}

/** The run's text closed up, or null when it has no letter-spaced stretch. */
export function closeUpLetterSpacing(item: TextItem, text: string): ClosedText | null {
  if (!SPACED_STRETCH.test(text) || RIGHT_TO_LEFT.test(text)) return null;
  const breaks = wordBreaks(item, text);
  let closed = "";
  const from: number[] = [];
  for (let i = 0; i < text.length; i++) {
    if (betweenSingles(text, i) && !breaks.has(i)) continue;
    closed += text[i];
    from.push(i);
  }
  return closed.length < text.length ? { text: closed, from } : null;
}
