import { describe, expect, it } from "vitest";
import { oversizedImagePages } from "./oversizedImages";

const LIMIT = 1_000_000;

/** A file of numbered objects (1 is the page tree's root), written as a PDF lays them out. */
function pdfOf(objects: string[]): Uint8Array {
  const body = objects.map((object, i) => `${i + 1} 0 obj\n${object}\nendobj\n`).join("");
  return new TextEncoder().encode(`%PDF-1.7\n${body}trailer\n<< /Root 9 0 R >>\n%%EOF\n`);
}

const image = (width: number, height: number) =>
  `<< /Type /XObject /Subtype /Image /Width ${width} /Height ${height} /Length 3 >>\nstream\nabc\nendstream`;

describe("the pages that draw a picture too large to decode", () => {
  it.each<[string, string[], number[] | "every"]>([
    [
      "the page whose resources name it, not the one beside it",
      [
        "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 4 0 R >> >> >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
        image(1000, 1001),
        image(1000, 1000),
      ],
      [1],
    ],
    [
      "through indirect resources and a form it draws, on the second page",
      [
        "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 1 0 R >>",
        "<< /Type /Page /Parent 1 0 R /Resources 4 0 R >>",
        "<< /XObject << /Fm0 5 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /Resources << /XObject << /Im1 6 0 R >> >> /Length 0 >>\nstream\n\nendstream",
        image(100000, 100000),
      ],
      [2],
    ],
    [
      "every page that inherits its tree's resources",
      [
        "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 /Resources << /XObject << /Im0 4 0 R >> >> >>",
        "<< /Type /Page /Parent 1 0 R >>",
        "<< /Type /Page /Parent 1 0 R >>",
        image(2000, 2000),
      ],
      [1, 2],
    ],
    [
      "none where every picture is within the limit",
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 3 0 R >> >> >>",
        image(1000, 1000),
      ],
      [],
    ],
    [
      "every page where the pages are packed away",
      ["<< /Type /ObjStm /N 2 /First 8 /Length 3 >>\nstream\nabc\nendstream", image(5000, 5000)],
      "every",
    ],
  ])("%s", (_, objects, pages) => {
    const found = oversizedImagePages(pdfOf(objects), LIMIT);
    expect(found === "every" ? found : [...found].sort()).toEqual(pages);
  });
});
