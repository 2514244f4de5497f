// The pdf.js engine's one front door. Its rooms (text, drawing, runtime, document) are its own;
// the rest of the front end reaches them only through what is named here.
import { createPdfjsEngine } from "./engine";

export { clampRenderScale } from "./drawing/pageDraw";
export { readPageText } from "./text/pageText";
export { PdfTooLargeError } from "./document/decodeBudget";
export { XFA_FORM_ERROR, XfaFormError } from "./document/xfaForm";

/** The page's one engine: every open, the start screen's warm-up and the studio's reset share it. */
export const pdfjsEngine = createPdfjsEngine();
