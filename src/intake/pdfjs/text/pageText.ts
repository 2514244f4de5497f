// A page's text as an open reads it: the library's items laid out on the page and joined into
// runs, then what the page's form fields and annotations show.
import type { PDFPageProxy } from "pdfjs-dist";
import { joinLineRuns } from "../../text/runs";
import type { Matrix } from "../../text/textPlacement";
import type { PageTextLayout } from "../types";
import { takeDrawingTurn } from "./pageDrawing";
import { formFieldItems } from "./fieldValues";
import { annotationTextItems, pdfjsLinePieces } from "./pageItems";
import { pageReading } from "./pageReading";

/**
 * The page's text runs in percent of the page as displayed, in the library's order: the items of
 * one line joined into runs, then the values of the page's form fields, then the text of its
 * other annotations.
 */
export async function readPageText(
  page: Pick<PDFPageProxy, "getViewport" | "getTextContent"> &
    Partial<Pick<PDFPageProxy, "getAnnotations" | "commonObjs" | "getOperatorList" | "cleanup">>,
): Promise<PageTextLayout> {
  const viewport = page.getViewport({ scale: 1 });
  const { width, height } = viewport;
  const view = { transform: viewport.transform as unknown as Matrix, width, height };
  // The turn is taken before anything is awaited, so the pages of a document take it in order.
  const turn = takeDrawingTurn(page);
  try {
    const [content, annotations] = await Promise.all([
      page.getTextContent(),
      readAnnotations(page),
    ]);
    const glyphs = await turn.glyphs(content);
    const fieldItems = [
      ...formFieldItems(annotations, view),
      ...annotationTextItems(annotations, view),
    ];
    const items = [...joinLineRuns(pdfjsLinePieces(content, view, glyphs)), ...fieldItems];
    // A form's typed values are read from its fields, whatever the page's own text is.
    const unreadText = fieldItems.length > 0 ? undefined : pageReading(content.items, glyphs);
    return { width, height, items, ...(unreadText && { unreadText }) };
  } finally {
    turn.done();
  }
}

/**
 * The page's annotations; a page whose annotations cannot be read still opens with its text,
 * as it did before field values were scanned.
 */
async function readAnnotations(page: Partial<Pick<PDFPageProxy, "getAnnotations">>) {
  try {
    return page.getAnnotations ? await page.getAnnotations({ intent: "display" }) : [];
  } catch (err) {
    console.warn("Form fields could not be read, page text only:", err);
    return [];
  }
}
