// The band a line of text fills across its baseline, in font sizes. Every stage that turns a
// text's size into a box or a box back into a size reads it here: the placement of a text item,
// its glyph spans, the baseline of an item known only by its rectangle and the ink check of a
// detected box all assume the same band, and one of them moved alone would shift the others' boxes.

const ASCENT = 0.92;
const DESCENT = 0.25;

export const TEXT_BAND = {
  /** How far the glyphs reach above the baseline. */
  ascent: ASCENT,
  /** How far the glyphs reach below the baseline. */
  descent: DESCENT,
  /** The band's whole height, and so the height of a text item's box: the two reaches together. */
  lineHeight: ASCENT + DESCENT,
} as const;
