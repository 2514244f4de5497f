// Browser side: opening PDFs for the burn tests and benchmarks, and reading back their text.
import { pdfjsEngine } from "../../src/intake/pdfjs";
import { openScannedPdf } from "../../src/screens/services";
import type { PdfDocument } from "../../src/intake/types";

/** Opens the bytes with the application's own opener, as the studio does. */
export function openTestPdf(bytes: Uint8Array): Promise<PdfDocument> {
  return openScannedPdf(new Blob([bytes as BlobPart], { type: "application/pdf" }), "blackout");
}

export async function pageTextCount(bytes: Uint8Array): Promise<number> {
  const pdfjs = await pdfjsEngine.library();
  const task = pdfjs.getDocument({ data: bytes });
  const doc = await task.promise;
  let count = 0;
  for (let n = 1; n <= doc.numPages; n++) {
    const text = await (await doc.getPage(n)).getTextContent();
    count += text.items.length;
  }
  await task.destroy();
  return count;
}
