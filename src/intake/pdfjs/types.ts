// The shapes the engine's rooms hand one another: the library as loaded, a page's text as the
// open reads it, and a colour as the drawing paints it.
import type { PDFPageProxy } from "pdfjs-dist";
import type { TextItem } from "../../model/records";
import type { UnreadText } from "../types";

export type Pdfjs = typeof import("pdfjs-dist");

export interface PageTextLayout {
  width: number;
  height: number;
  items: TextItem[];
  unreadText?: UnreadText;
}

/** What lays out one page's text as an open does. */
export type PageText = (page: PDFPageProxy) => Promise<PageTextLayout>;

export type Rgb = readonly [number, number, number];
