// What places a page's glyphs: its fonts' widths and where a letter-spaced item's blanks are
// drawn ones. Both come only from the list of what a page draws, which costs about as much as
// reading the page's text again; so a page is listed when it has something no page before it
// told: a font not listed yet, characters its font's table does not know (within a budget, so
// that a document whose every page brings new characters, CJK text say, is not listed whole),
// or letter-spaced text. What is learnt of the fonts is kept for the document.
import type { PDFPageProxy } from "pdfjs-dist";
import { ANNOTATIONS_DRAWN } from "../libraryCodes";
import { addDrawnWidths, glyphsByFont, type DrawnFont, type FontTables } from "./drawnWidths";
import { DrawnGlyphReader } from "./drawnGlyphReader";
import { drawnGlyphsOf } from "./drawnGlyphs";
import { knowsText } from "./glyphSpans";
import { drawnTextOf, drawnWordBreaks, isLetterSpaced, type DrawnText } from "./letterSpacing";
import type { PageGlyphs } from "./pageItems";

/** Pages listed for unknown characters alone, before the share below applies. */
const TEXT_LISTS_FREE = 4;
/** Share of the pages read beyond that which may be listed for unknown characters alone. */
const TEXT_LISTS_SHARE = 0.1;

interface DocumentFonts {
  tables: FontTables;
  /** Fonts some listed page showed, and those only ever drawn invisibly so far. */
  shownFonts: Set<string>;
  hiddenFonts: Set<string>;
  garbledFonts: Set<string>;
  /** Settles once every page that took its turn before has learnt what it lists. */
  turn: Promise<void>;
  pagesRead: number;
  listedForText: number;
}

/** By the document's common objects, which every page of one document shares. */
const documents = new WeakMap<object, DocumentFonts>();

type ListedPage = Partial<Pick<PDFPageProxy, "commonObjs" | "getOperatorList" | "cleanup">>;

export interface PageDrawingTurn {
  /** Reads what places the page's glyphs, once its text is known. */
  glyphs(content: { items: unknown[] }): Promise<PageGlyphs>;
  /** Ends the turn; the next page's decision waits for it. */
  done(): void;
}

/**
 * Takes the page's turn among the pages of its document, in the order asked: each page decides
 * whether to be listed knowing what every page before it learnt, so a document reads the same
 * however many of its pages are read at once.
 */
export function takeDrawingTurn(page: ListedPage): PageDrawingTurn {
  const objects = page.commonObjs;
  if (!objects) return { glyphs: async () => ({}), done: () => {} };
  let state = documents.get(objects);
  if (!state) {
    state = {
      tables: new Map(),
      shownFonts: new Set(),
      hiddenFonts: new Set(),
      garbledFonts: new Set(),
      turn: Promise.resolve(),
      pagesRead: 0,
      listedForText: 0,
    };
    documents.set(objects, state);
  }
  const fonts = state;
  const before = fonts.turn;
  let done!: () => void;
  const mine = new Promise<void>((resolve) => (done = resolve));
  fonts.turn = before.then(() => mine);
  return {
    glyphs: async (content) => {
      await before;
      return pageGlyphs(page, objects, fonts, content);
    },
    done,
  };
}

async function pageGlyphs(
  page: ListedPage,
  objects: NonNullable<ListedPage["commonObjs"]>,
  fonts: DocumentFonts,
  content: { items: unknown[] },
): Promise<PageGlyphs> {
  fonts.pagesRead++;
  const items = (content.items as { fontName?: unknown; str?: unknown }[]).filter(
    (item): item is { fontName: string; str: string } =>
      typeof item.fontName === "string" && typeof item.str === "string" && item.str.length > 0,
  );
  const names = new Set(items.map((item) => item.fontName));
  const missing = [...names].some((name) => !fonts.tables.has(name));
  const spaced = items.some((item) => isLetterSpaced(item.str));
  const unknown =
    !missing &&
    !spaced &&
    fonts.listedForText < TEXT_LISTS_FREE + TEXT_LISTS_SHARE * fonts.pagesRead &&
    items.some((item) => {
      const table = fonts.tables.get(item.fontName);
      return !!table && !knowsText(table, item.str);
    });
  let drawn: DrawnText | undefined;
  let reader: DrawnGlyphReader | undefined;
  if ((missing || spaced || unknown) && page.getOperatorList) {
    if (unknown) fonts.listedForText++;
    try {
      const list = await page.getOperatorList({ annotationMode: ANNOTATIONS_DRAWN });
      if (spaced) drawn = drawnTextOf(list.argsArray);
      const byFont = glyphsByFont(list);
      const objectsOf = await fontObjects(objects, [...byFont.keys()]);
      addDrawnWidths(fonts.tables, byFont, (name) => objectsOf.get(name));
      const placed = drawnGlyphsOf(list, (name) => objectsOf.get(name));
      reader = new DrawnGlyphReader(placed);
      for (const name of placed.shownFonts) fonts.shownFonts.add(name);
      for (const name of placed.hiddenFonts) fonts.hiddenFonts.add(name);
      for (const name of placed.garbledFonts) fonts.garbledFonts.add(name);
      page.cleanup?.();
    } catch {
      // The render will report what is wrong with the page; its text is boxed whole.
    }
    // A font that the page's text names but its drawing did not show (or a list that failed)
    // is listed again only for the characters budget, never for every page.
    for (const name of names) if (!fonts.tables.has(name)) fonts.tables.set(name, new Map());
  }
  let cursor = 0;
  return {
    widthsOf: (name) => fonts.tables.get(name),
    drawnEdgesOf: reader && ((text, transform) => reader.edgesOf(text, transform)),
    isHiddenFont: (name) => fonts.hiddenFonts.has(name) && !fonts.shownFonts.has(name),
    isGarbledFont: (name) => fonts.garbledFonts.has(name),
    wordBreaksOf: (text) => {
      if (!drawn) return undefined;
      const found = drawnWordBreaks(text, drawn, cursor) ?? drawnWordBreaks(text, drawn);
      if (!found) return undefined;
      cursor = found.end;
      return found.breaks;
    },
  };
}

/**
 * The font objects of the names, as the page holds them once they arrive: pdf.js hands a font
 * to the page only after the browser has taken its font face, which can be after the list.
 */
async function fontObjects(
  objects: NonNullable<ListedPage["commonObjs"]>,
  names: readonly string[],
): Promise<Map<string, DrawnFont | undefined>> {
  const found = await Promise.all(
    names.map(
      (name) =>
        new Promise<DrawnFont | undefined>((resolve) => {
          objects.get(
            name,
            (font: unknown) =>
              resolve(font && typeof font === "object" ? (font as DrawnFont) : undefined),
            () => resolve(undefined),
          );
        }),
    ),
  );
  return new Map(names.map((name, i) => [name, found[i]]));
}
