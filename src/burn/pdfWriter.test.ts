import { PDFDocument, PDFRawStream, PDFStream } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { embedEncodedPage } from "./pdfWriter";
import type { EncodedPage } from "./pageEncoding";

async function savedWith(embed: (pdf: PDFDocument, page: EncodedPage) => void) {
  const pdf = await PDFDocument.create();
  pdf.setCreationDate(new Date(0));
  pdf.setModificationDate(new Date(0));
  const pages: EncodedPage[] = [
    { width: 3, height: 2, colours: 3, data: Uint8Array.from({ length: 5000 }, (_, i) => i) },
    { width: 9, height: 4, colours: 1, data: new Uint8Array([120, 156, 3, 0, 0, 0, 0, 1]) },
    { width: 1, height: 1, colours: 1, data: new Uint8Array(0) },
  ];
  for (const page of pages) embed(pdf, page);
  return pdf.save();
}

describe("page pictures in the written file", () => {
  it("are written with the same bytes as the PDF library's own raw stream", async () => {
    const ours = await savedWith((pdf, page) => embedEncodedPage(pdf, page));
    // The library's stream over the same dictionary, as pages were written before.
    const library = await savedWith((pdf, page) => {
      const ref = embedEncodedPage(pdf, page);
      const stream = pdf.context.lookup(ref, PDFStream);
      pdf.context.assign(ref, PDFRawStream.of(stream.dict, page.data));
    });
    expect(Buffer.from(ours).equals(Buffer.from(library))).toBe(true);
    expect(
      Buffer.from(ours).includes(Buffer.from(Uint8Array.from({ length: 5000 }, (_, i) => i))),
    ).toBe(true);
  });
});
