import { expect, it } from "vitest";
import { PDFDocument, PDFName, PDFNumber } from "pdf-lib";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { PDFJS_CODES } from "./libraryCodes";

/** The enums the library uses in its annotation records without exporting them. */
const READ_FROM_RECORDS = ["AnnotationFlag", "AnnotationBorderStyleType"];

it("uses the library's own operation, annotation mode and annotation kind codes", () => {
  for (const [group, codes] of Object.entries(PDFJS_CODES)) {
    if (READ_FROM_RECORDS.includes(group)) continue;
    const library = pdfjs[group as keyof typeof pdfjs] as Record<string, number>;
    for (const [name, code] of Object.entries(codes)) {
      expect(library[name], `${group}.${name}`).toBe(code);
    }
  }
});

it("reads annotation flags and border styles as the library reports them in its records", async () => {
  const pdf = await PDFDocument.create();
  const page = pdf.addPage([300, 300]);
  // One square annotation per border style (the PDF's /S letter) and per flag bit.
  const styles: Record<keyof typeof PDFJS_CODES.AnnotationBorderStyleType, string> = {
    DASHED: "D",
    BEVELED: "B",
    INSET: "I",
    UNDERLINE: "U",
  };
  const flags: Record<keyof typeof PDFJS_CODES.AnnotationFlag, number> = { HIDDEN: 2, NOVIEW: 6 };
  const made: [string, Record<string, unknown>][] = [
    ...Object.entries(styles).map(([name, letter]): [string, Record<string, unknown>] => [
      `style-${name}`,
      { BS: { W: 1, S: PDFName.of(letter) } },
    ]),
    ...Object.entries(flags).map(([name, bit]): [string, Record<string, unknown>] => [
      `flag-${name}`,
      { F: PDFNumber.of(1 << (bit - 1)) },
    ]),
  ];
  // Each one is told apart by where it stands: the n-th begins at 20 n.
  const refs = made.map(([, entries], n) =>
    pdf.context.register(
      pdf.context.obj({
        Type: "Annot",
        Subtype: "Square",
        Rect: [20 * (n + 1), 10, 20 * (n + 1) + 10, 20],
        ...entries,
      }),
    ),
  );
  page.node.set(PDFName.of("Annots"), pdf.context.obj(refs));
  const task = pdfjs.getDocument({ data: await pdf.save(), verbosity: 0 });
  const read = await (await (await task.promise).getPage(1)).getAnnotations({ intent: "any" });
  await task.destroy();
  const record = (name: string) =>
    read.find((item) => item.rect?.[0] === 20 * (made.findIndex(([made]) => made === name) + 1));
  for (const [name, code] of Object.entries(PDFJS_CODES.AnnotationBorderStyleType)) {
    expect(record(`style-${name}`)?.borderStyle?.style, `AnnotationBorderStyleType.${name}`).toBe(
      code,
    );
  }
  for (const [name, code] of Object.entries(PDFJS_CODES.AnnotationFlag)) {
    expect(record(`flag-${name}`)?.annotationFlags, `AnnotationFlag.${name}`).toBe(code);
  }
});
