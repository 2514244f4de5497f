import type { RedactionBox } from "../../model/records";
import { detectedBox } from "../../model/records.testing";
import type { PdfDocument } from "../../intake/types";

/** A detected-looking box; tests override what they look at. */
export function makeBox(id: string, overrides: Partial<RedactionBox> = {}): RedactionBox {
  return detectedBox({ id, bbox: { x: 10, y: 10, w: 20, h: 5 }, ...overrides });
}

/** A PDF handle that records its close calls into `log`. */
export function fakePdf(
  name: string,
  log: string[],
  pages: PdfDocument["pages"] = [],
): PdfDocument {
  return {
    numPages: pages.length || 1,
    pages,
    engine: "pdfjs",
    close: () => log.push(`close ${name}`),
  };
}
