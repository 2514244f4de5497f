// Dynamic XFA forms keep their filled-in content in an XML stream that is laid out by the viewer;
// the PDF's own page is a placeholder asking the reader to wait. Drawn as a page, that
// placeholder would become the "sanitized" copy, so such a file is refused instead.
import type { TextItem } from "../../../model/records";

export const XFA_FORM_ERROR = "XfaFormError";

export class XfaFormError extends Error {
  constructor() {
    super("The PDF is a dynamic XFA form; its pages hold only the placeholder of its content");
    this.name = XFA_FORM_ERROR;
  }
}

// The sentence every form designer writes into the placeholder page, compared without spaces
// because the runs of a page may split it anywhere.
const PLACEHOLDER = "ifthismessageisnoteventuallyreplacedbythepropercontentsofthedocument";

/** True when a page's text is the placeholder that stands in for an XFA form's content. */
export function isXfaPlaceholder(items: readonly Pick<TextItem, "str">[]): boolean {
  const text = items
    .map((item) => item.str)
    .join("")
    .replace(/\s+/g, "")
    .toLowerCase();
  return text.includes(PLACEHOLDER);
}
