import { PDFDocument, PDFRawStream, PDFStream } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { embedEncodedPage } from "./pdfWriter";
import { deflatedPage, encodePage, type EncodedPage } from "./pageEncoding";

async function savedWith(embed: (pdf: PDFDocument, page: EncodedPage) => void) {
  const pdf = await PDFDocument.create();
  pdf.setCreationDate(new Date(0));
  pdf.setModificationDate(new Date(0));
  const pages: EncodedPage[] = [
    deflatedPage(
      3,
      2,
      "DeviceRGB",
      Uint8Array.from({ length: 5000 }, (_, i) => i),
    ),
    deflatedPage(9, 4, "DeviceGray", new Uint8Array([120, 156, 3, 0, 0, 0, 0, 1])),
    deflatedPage(1, 1, "DeviceGray", new Uint8Array(0)),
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

describe("a page picture's image dictionary", () => {
  // Written out in full: a reader shows the page only when these entries say what the encoder made.
  it.each([
    {
      page: "a grey page",
      pixels: [255, 255, 255, 255, 90, 90, 90, 255],
      dictionary:
        "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray " +
        "/BitsPerComponent 8 /Filter /FlateDecode " +
        "/DecodeParms << /Predictor 15 /Colors 1 /BitsPerComponent 8 /Columns 2 >>",
    },
    {
      page: "a colour page",
      pixels: [255, 255, 255, 255, 200, 30, 40, 255],
      dictionary:
        "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB " +
        "/BitsPerComponent 8 /Filter /FlateDecode " +
        "/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns 2 >>",
    },
  ])("says what the encoder wrote for $page", async ({ pixels, dictionary }) => {
    const page = await encodePage(new Uint8ClampedArray(pixels), 2, 1);
    const pdf = await PDFDocument.create();
    const stream = pdf.context.lookup(embedEncodedPage(pdf, page), PDFStream);
    const written = new Uint8Array(stream.sizeInBytes());
    stream.copyBytesInto(written, 0);
    const text = Buffer.from(written).toString("latin1");
    const entries = text.slice(0, text.indexOf("\nstream\n")).replace(/\s+/g, " ");
    expect(entries).toBe(`<< ${dictionary} /Length ${page.data.length} >>`);
  });
});
