// The one way the rest of the front end opens a PDF: the native engine where a plugin answers
// the availability probe, pdf.js in the page otherwise (always, on the desktop).
import { errorText, getNativeCapabilities } from "../foundation/nativeBridge";
import { openPdfNative } from "./nativePdfEngine";
import { pdfjsEngine } from "./pdfjs";
import type { OpenPdfOptions, PageScan, PdfDocument } from "./types";

export async function openPdf(
  file: Blob,
  scanPage: PageScan,
  options: OpenPdfOptions = {},
): Promise<PdfDocument> {
  if (await getNativeCapabilities()) {
    try {
      return await openPdfNative(file, scanPage);
    } catch (err) {
      const text = errorText(err);
      // A locked file stays locked in pdf.js too; the load sequence turns this into an alert.
      if (text.includes("PDF_LOCKED")) throw new Error("PDF_LOCKED");
      console.warn("Native PDF engine failed, falling back to pdf.js:", text);
    }
  }
  return pdfjsEngine.open(file, scanPage, options);
}
