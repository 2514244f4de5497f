// Whether a page's text could be read at all. Detection reads only the text layer: a page with
// none (a bare scan, a page of pictures), one whose font maps many different glyphs to one
// character (a hostile or broken text map: an SSN drawn plainly reads "AAA-AA-AAAA"), or one
// whose only text is an invisible layer over what it draws (OCR's, which may not say what the
// picture shows) cannot be trusted to hold every value, and the user is told to look for
// themselves.
import type { PageGlyphs } from "./pageItems";
import type { UnreadText } from "../../types";

interface ContentItem {
  str?: unknown;
  fontName?: unknown;
}

/** Why the page's text says nothing of what it shows, or undefined where it reads normally. */
export function pageReading(
  items: readonly unknown[],
  glyphs: Pick<PageGlyphs, "isHiddenFont" | "isGarbledFont">,
): UnreadText | undefined {
  const texts = (items as ContentItem[]).filter(
    (item) => typeof item.str === "string" && item.str.trim().length > 0,
  );
  if (texts.length === 0) return "none";
  const fontOf = (item: ContentItem) => (typeof item.fontName === "string" ? item.fontName : "");
  if (texts.some((item) => glyphs.isGarbledFont?.(fontOf(item)))) return "garbled";
  if (texts.every((item) => glyphs.isHiddenFont?.(fontOf(item)))) return "hidden";
  return undefined;
}
