// Letter-spaced text (CSS letter-spacing, a wide character spacing, PostScript's ashow) reaches
// the page text with a blank between every two glyphs: pdf.js writes one for every gap wider
// than a tenth of the font size. Which of those blanks are the text's own word breaks the text
// cannot tell; what the page draws can, as its fonts draw a blank glyph there.

/** Least share of one-character words for a stretch of text to count as letter-spaced. */
const SINGLE_SHARE = 0.7;
/** Least number of one-character words in a row. */
const MIN_SINGLES = 4;

/** True when most of the text's words are one character long, four or more of them. */
export function isLetterSpaced(text: string): boolean {
  let words = 0;
  let singles = 0;
  let length = 0;
  for (let i = 0; i <= text.length; i++) {
    if (i === text.length || text[i] === " ") {
      if (length > 0) {
        words++;
        if (length === 1) singles++;
      }
      length = 0;
    } else {
      length++;
    }
  }
  return singles >= MIN_SINGLES && singles >= SINGLE_SHARE * words;
}

/** The text a page draws, in drawing order, and for each character whether a blank glyph precedes it. */
export interface DrawnText {
  chars: string;
  blankBefore: boolean[];
}

interface DrawnGlyph {
  unicode?: unknown;
  isSpace?: unknown;
}

/**
 * The page's drawn text from its operator list: every text-showing operation's glyphs, the
 * blanks among them kept as marks on the character after them.
 */
export function drawnTextOf(argsArray: readonly unknown[]): DrawnText {
  let chars = "";
  const blankBefore: boolean[] = [];
  let blank = false;
  for (const args of argsArray) {
    const glyphs = Array.isArray(args) ? args[0] : undefined;
    if (!Array.isArray(glyphs)) continue;
    for (const glyph of glyphs as DrawnGlyph[]) {
      if (!glyph || typeof glyph !== "object" || typeof glyph.unicode !== "string") continue;
      if (glyph.isSpace === true || glyph.unicode.trim() === "") {
        blank = true;
        continue;
      }
      for (const char of glyph.unicode) {
        chars += char;
        blankBefore.push(blank);
        blank = false;
      }
    }
    // A new operation is not a blank by itself: a gap there is the producer's positioning.
  }
  return { chars, blankBefore };
}

/**
 * The offsets of the blanks in a letter-spaced `text` that stand where the page draws a blank,
 * found by looking the text's characters up in the drawn text from `from` on. Null when the
 * drawn text does not hold them.
 */
export function drawnWordBreaks(
  text: string,
  drawn: DrawnText,
  from = 0,
): { breaks: Set<number>; end: number } | null {
  let closed = "";
  const offsets: number[] = [];
  for (let i = 0; i < text.length; i++) {
    if (text[i] === " ") continue;
    closed += text[i];
    offsets.push(i);
  }
  if (!closed) return null;
  const at = drawn.chars.indexOf(closed, from);
  if (at < 0) return null;
  const breaks = new Set<number>();
  for (let j = 1; j < closed.length; j++) {
    if (!drawn.blankBefore[at + j]) continue;
    for (let k = offsets[j - 1] + 1; k < offsets[j]; k++) breaks.add(k);
  }
  return { breaks, end: at + closed.length };
}
