// Word boxes as the page's text layer gives them, made from a text for tests: one box for each
// run of non-blanks, laid out left to right on one line.

import type { WordBox } from "../model/records";

export interface WordLayout {
  /** Width of one character, in percent of the page. */
  perCharacter?: number;
  /** Top of the line, in percent of the page. */
  y?: number;
}

/** Each word `perCharacter` % wide per character, starting where its first character is. */
export function wordBoxes(text: string, { perCharacter = 1, y = 50 }: WordLayout = {}): WordBox[] {
  return [...text.matchAll(/\S+/g)].map((match) => ({
    start: match.index,
    end: match.index + match[0].length,
    x: match.index * perCharacter,
    y,
    w: match[0].length * perCharacter,
    h: 2,
  }));
}
