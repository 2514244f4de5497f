import type { PdfDocument } from "./types";

/** The PDF handles a studio holds: every one opened and not yet closed, and the burned one. */
export interface OpenDocumentState {
  openDocuments: readonly PdfDocument[];
  burnedDocument: PdfDocument | null;
}

/**
 * Closes every held handle in the order it was opened and forgets them. The engine document and
 * the pages on display are left to the caller, which replaces them next.
 */
export function closeAllDocuments<S extends OpenDocumentState>(state: S): S {
  for (const handle of state.openDocuments) handle.close();
  if (state.openDocuments.length === 0 && state.burnedDocument === null) return state;
  return { ...state, openDocuments: [], burnedDocument: null };
}
