// Two pages that cost an engine per glyph and per operator rather than per page: one line of
// text `megabytes` long shown by a single operator (almost all of it far past the page's right
// edge), and a page of `count` text-show operators of one short word each. Written by hand, with
// the standard Helvetica, uncompressed, so that the sizes are what the parser reads.
import { writeFileSync } from "node:fs";
import { join } from "node:path";

function pdfWithContent(content: string): Buffer {
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " +
      "/Resources << /Font << /F1 5 0 R >> >> >>",
    `<< /Length ${Buffer.byteLength(content, "latin1")} >>\nstream\n${content}\nendstream`,
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  ];
  const parts: string[] = ["%PDF-1.7\n"];
  const offsets: number[] = [];
  let length = parts[0].length;
  objects.forEach((body, index) => {
    const text = `${index + 1} 0 obj\n${body}\nendobj\n`;
    offsets.push(length);
    parts.push(text);
    length += Buffer.byteLength(text, "latin1");
  });
  const xref = [
    "xref",
    `0 ${objects.length + 1}`,
    "0000000000 65535 f ",
    ...offsets.map((at) => `${String(at).padStart(10, "0")} 00000 n `),
    "trailer",
    `<< /Size ${objects.length + 1} /Root 1 0 R >>`,
    "startxref",
    String(length),
    "%%EOF\n",
  ].join("\n");
  parts.push(xref);
  return Buffer.from(parts.join(""), "latin1");
}

/** One text line of `megabytes` MB in a single Tj, with an e-mail address near its start. */
export function longLinePdf(work: string, megabytes: number): string {
  const words = "payment reference statement balance ";
  const line =
    "contact billing@example.org " +
    words.repeat(Math.ceil((megabytes * 1024 * 1024) / words.length));
  const path = join(work, `line-${megabytes}mb.pdf`);
  writeFileSync(path, pdfWithContent(`BT /F1 10 Tf 40 700 Td (${line}) Tj ET`));
  return path;
}

/** `count` text-show operators, one word each, laid out in lines down the page. */
export function textShowsPdf(work: string, count: number): string {
  const out: string[] = ["BT /F1 4 Tf"];
  for (let i = 0; i < count; i++) {
    const x = 20 + (i % 50) * 11;
    const y = 780 - (Math.floor(i / 50) % 190) * 4;
    out.push(`1 0 0 1 ${x} ${y} Tm (w${i % 10}) Tj`);
  }
  out.push("ET");
  const path = join(work, `shows-${count}.pdf`);
  writeFileSync(path, pdfWithContent(out.join("\n")));
  return path;
}
