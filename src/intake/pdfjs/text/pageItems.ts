// What pdf.js reports of one page's text, turned into pieces placed on the page as displayed,
// and the text that the page's annotations other than form fields draw.
import { PageGlyphSheet, type WidthTable } from "./glyphSpans";
import { isLetterSpaced } from "./letterSpacing";
import type { LinePiece } from "../../text/runs";
import { placeGlyphs, placeRect, type Matrix, type PageView } from "../../text/textPlacement";
import type { TextItem } from "../../../model/records";

interface RawTextItem {
  str?: string;
  transform?: number[];
  width?: number;
  height?: number;
  dir?: string;
  fontName?: string;
}

interface RawTextContent {
  items: unknown[];
  styles?: Record<string, { vertical?: boolean } | undefined>;
}

/** What places an item's glyphs: its font's widths, and a letter-spaced item's drawn blanks. */
export interface PageGlyphs {
  widthsOf?: (fontName: string) => WidthTable | null | undefined;
  wordBreaksOf?: (text: string) => ReadonlySet<number> | undefined;
  /** Where the page draws each character of an item, where its drawing was listed. */
  drawnEdgesOf?: (text: string, transform: Matrix) => number[] | null;
  /** Whether the font's text is only ever drawn invisibly (the text layer over a scan). */
  isHiddenFont?: (fontName: string) => boolean;
  /** Whether the font's text map sends many different glyphs to one character. */
  isGarbledFont?: (fontName: string) => boolean;
}

/**
 * Every text item with text, in the library's order, with its baseline on the displayed page;
 * with the glyph spans of those whose font is known.
 */
export function pdfjsLinePieces(
  content: RawTextContent,
  view: PageView,
  glyphs: PageGlyphs = {},
): LinePiece[] {
  const pieces: LinePiece[] = [];
  const sheet = new PageGlyphSheet(view);
  let blankBefore = false;
  for (const raw of content.items as RawTextItem[]) {
    const str = typeof raw.str === "string" ? raw.str.trim() : "";
    if (!raw.transform) continue;
    if (!str) {
      // The library reports a gap it read as a blank as an item of white space.
      if (typeof raw.str === "string" && raw.str.length > 0) blankBefore = true;
      continue;
    }
    const vertical = !!(raw.fontName && content.styles?.[raw.fontName]?.vertical);
    const placed = placeGlyphs(
      {
        transform: raw.transform as unknown as Matrix,
        advance: vertical ? raw.height : raw.width,
        height: raw.height,
        length: str.length,
        vertical,
      },
      view,
    );
    const rtl = raw.dir === "rtl";
    const hidden = !!raw.fontName && !!glyphs.isHiddenFont?.(raw.fontName);
    const span =
      !vertical && raw.fontName && typeof raw.width === "number"
        ? sheet.add(
            {
              str: raw.str as string,
              transform: raw.transform as unknown as Matrix,
              width: raw.width,
            },
            glyphs.widthsOf?.(raw.fontName),
            rtl,
            isLetterSpaced(raw.str as string)
              ? glyphs.wordBreaksOf?.(raw.str as string)
              : undefined,
            glyphs.drawnEdgesOf?.(raw.str as string, raw.transform as unknown as Matrix),
            hidden,
          )
        : null;
    pieces.push({
      item: {
        str,
        leftPct: placed.leftPct,
        topPct: placed.topPct,
        widthPct: placed.widthPct,
        heightPct: placed.heightPct,
        ...(span && { glyphs: [span] }),
        ...(hidden && { hidden }),
      },
      line: placed.line,
      rtl,
      blankBefore,
    });
    blankBefore = false;
  }
  sheet.seal();
  return pieces;
}

interface RawAnnotation {
  fieldType?: string;
  /** The lines of text an annotation's appearance draws (a comment box, say). */
  textContent?: unknown;
  rect?: number[];
}

/**
 * The text that annotations other than form fields draw on the page (a FreeText comment, a
 * callout), one item per annotation placed over its whole rectangle: pdf.js reports the text of
 * their appearance but not where each line lies. The library lists only annotations that the
 * displayed page shows, as the burn's render draws them.
 */
export function annotationTextItems(annotations: readonly unknown[], view: PageView): TextItem[] {
  const items: TextItem[] = [];
  for (const annotation of annotations as RawAnnotation[]) {
    if (annotation.fieldType || annotation.rect?.length !== 4) continue;
    if (!Array.isArray(annotation.textContent)) continue;
    const str = annotation.textContent
      .filter((line): line is string => typeof line === "string")
      .join(" ")
      .trim();
    if (!str) continue;
    const [x1, y1, x2, y2] = annotation.rect;
    items.push({ str, ...placeRect([x1, y1, x2, y2], view) });
  }
  return items;
}
