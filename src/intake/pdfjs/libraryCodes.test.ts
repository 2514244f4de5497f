import { expect, it } from "vitest";
import * as pdfjs from "pdfjs-dist/legacy/build/pdf.mjs";
import { PDFJS_CODES } from "./libraryCodes";

it("uses the library's own operation and annotation mode codes", () => {
  for (const [group, codes] of Object.entries(PDFJS_CODES)) {
    const library = pdfjs[group as keyof typeof PDFJS_CODES] as Record<string, number>;
    for (const [name, code] of Object.entries(codes)) {
      expect(library[name], `${group}.${name}`).toBe(code);
    }
  }
});
