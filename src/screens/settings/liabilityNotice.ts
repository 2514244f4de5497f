export const LIABILITY_NOTICE =
  "The Redaction Assistant proposes boxes from patterns in the page text and, where the browser " +
  "offers it, from face detection. It is a heuristic aid: it can miss sensitive items (text drawn " +
  "as pictures, scanned pages, unusual formats, handwriting) and it can mark harmless ones. " +
  "Review every page and every box before you burn, add zones for anything it missed, and check " +
  "the sanitized file before you share it. Burning rebuilds every page as a picture, so what a " +
  "box covers is gone from the output, but what no box covers stays readable. You remain " +
  "responsible for what you share; Velmora Studio gives no guarantee that a document is free of " +
  "personal data.";
