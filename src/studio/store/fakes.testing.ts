import type { RedactionBox } from "../../model/records";
import { detectedBox } from "../../model/records.testing";
import type { LoadServices } from "../../intake/loadSequence";
import type { PdfDocument } from "../../intake/types";
import type { StudioServices } from "./studioStore";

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

/**
 * A whole set of store services for a test that drives only some of them: a burn or search it
 * leaves out fails the test if called, and so does a load (its functions are missing).
 */
export function storeServices(overrides: Partial<StudioServices> = {}): StudioServices {
  const unused = (name: string) => () => {
    throw new Error(`this test gave the store no ${name}`);
  };
  return {
    load: {} as LoadServices,
    burn: { burn: unused("burn"), cancel: () => false },
    findTextOnPages: unused("text search"),
    makeSearchBoxes: unused("search boxes"),
    ...overrides,
  };
}
