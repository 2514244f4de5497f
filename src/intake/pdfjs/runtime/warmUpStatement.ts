// The warm-up's document: a short bank statement made here, in the two ways producers most often
// write text (a two-byte font addressed by glyph with a ToUnicode map, and a simple font with
// kerned strings), its content streams compressed as real files are.

/** Pages of the warm-up statement; the two workers read half each. */
export const WARM_UP_PAGES = 32;
const LINES_PER_PAGE = 40;
/** Different page contents, which the pages show in turn. */
const CONTENTS = 4;

/** Compresses a content stream as FlateDecode reads it (zlib), or yields null to store it plain. */
export type Deflate = (bytes: Uint8Array) => Promise<Uint8Array | null>;

/** zlib through the platform's compression streams, where it has them. */
export const platformDeflate: Deflate = async (bytes) => {
  if (typeof CompressionStream !== "function") return null;
  try {
    const stream = new Blob([bytes as BlobPart])
      .stream()
      .pipeThrough(new CompressionStream("deflate"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  } catch {
    return null;
  }
};

const hex4 = (code: number) => code.toString(16).padStart(4, "0");
/** A two-byte string of the font addressed by glyph: glyph id = character code here. */
const glyphString = (text: string) =>
  `<${Array.from(text, (char) => hex4(char.charCodeAt(0))).join("")}>`;
const literal = (text: string) => `(${text.replace(/[\\()]/g, (c) => `\\${c}`)})`;

/** One statement line's words: a date, a payment, an amount and a reference or a value. */
function lineWords(page: number, line: number): string[] {
  const n = page * 100 + line;
  const date = `2026-05-${String((line % 28) + 1).padStart(2, "0")}`;
  let extra = ["REF", String(n * 7919).padStart(9, "0")];
  if (line % 10 === 3) extra = ["card", "4716-2093-5581-7742"];
  if (line % 10 === 6) extra = ["contact", `billing${n}@example.org`];
  if (line % 10 === 8) extra = ["IBAN", "GB56QXRV20713558820461"];
  return [date, "PAYMENT", String(n), "GBP", `${(n % 997) + 0.5}`, ...extra];
}

/** A page's content: lines alternately in the glyph-addressed font and in the kerned simple font. */
function pageContent(page: number): string {
  const out: string[] = [];
  for (let line = 0; line < LINES_PER_PAGE; line++) {
    const words = lineWords(page, line);
    const y = 760 - line * 18;
    if (line % 2 === 0) {
      // Each word placed on its own, the way a browser's print writes a line.
      out.push(`BT /F1 11 Tf 1 0 0 1 48 ${y} Tm ${glyphString(words[0])} Tj`);
      // Each move is from the start of the word before: its width at 556 units, and a blank.
      for (let w = 1; w < words.length; w++) {
        out.push(`${words[w - 1].length * 6.116 + 3.058} 0 Td ${glyphString(words[w])} Tj`);
      }
      out.push("ET");
    } else {
      const kerned = words.map(
        (word) => `${literal(word.slice(0, 2))} -12 ${literal(word.slice(2))}`,
      );
      out.push(`BT /F2 10.5 Tf 48 ${y} Td [${kerned.join(" -250 ")}] TJ ET`);
    }
  }
  return out.join("\n");
}

const TO_UNICODE = [
  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
  "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def",
  "/CMapName /Warm-UCS def /CMapType 2 def",
  "1 begincodespacerange <0000> <FFFF> endcodespacerange",
  "1 beginbfrange <0020> <007E> <0020> endbfrange",
  "endcmap CMapName currentdict /CMap defineresource pop end end",
].join("\n");

const latin1 = (text: string) => Uint8Array.from(text, (char) => char.charCodeAt(0));

/**
 * The warm-up statement: `pages` Letter pages of `LINES_PER_PAGE` lines, its content streams
 * compressed with `deflate` where it gives them; the cross-reference table exact.
 */
export async function warmUpPdf(
  pages = WARM_UP_PAGES,
  deflate: Deflate = platformDeflate,
): Promise<Uint8Array> {
  const stream = async (dictionary: string, text: string) => {
    const plain = latin1(text);
    const packed = await deflate(plain);
    const body = packed ?? plain;
    const filter = packed ? " /Filter /FlateDecode" : "";
    return [
      latin1(`<< ${dictionary} /Length ${body.length}${filter} >>\nstream\n`),
      body,
      latin1("\nendstream"),
    ];
  };
  // Compressing is the costly part of making the document: the pages share a few contents,
  // each of which the library still reads and decodes anew for every page.
  const [toUnicode, ...contents] = await Promise.all([
    stream("", TO_UNICODE),
    ...Array.from({ length: CONTENTS }, (_, i) => stream("", pageContent(i + 1))),
  ]);
  const objects: (Uint8Array[] | string)[] = [];
  const add = (object: Uint8Array[] | string) => objects.push(object);
  // 1 catalog, 2 pages, 3 and 4 the type-0 font and its descendant, 5 its ToUnicode map,
  // 6 its descriptor, 7 the simple font, then the contents, then the pages.
  const firstContent = 8;
  const firstPage = firstContent + CONTENTS;
  const kids = Array.from({ length: pages }, (_, i) => `${firstPage + i} 0 R`).join(" ");
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add(`<< /Type /Pages /Kids [${kids}] /Count ${pages} >>`);
  add(
    "<< /Type /Font /Subtype /Type0 /BaseFont /AAAAAA+DejaVuSans /Encoding /Identity-H" +
      " /DescendantFonts [4 0 R] /ToUnicode 5 0 R >>",
  );
  add(
    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /AAAAAA+DejaVuSans" +
      " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>" +
      " /FontDescriptor 6 0 R /DW 556 /W [32 [278] 48 57 556] /CIDToGIDMap /Identity >>",
  );
  add(toUnicode);
  add(
    "<< /Type /FontDescriptor /FontName /AAAAAA+DejaVuSans /Flags 32" +
      " /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236" +
      " /CapHeight 729 /StemV 80 >>",
  );
  // Not a standard font, so that nothing is fetched for it: its widths are its own.
  const widths = Array.from({ length: 95 }, (_, i) => (i === 0 ? 278 : 556)).join(" ");
  add(
    "<< /Type /Font /Subtype /TrueType /BaseFont /AAAAAB+StatementSans /Encoding /WinAnsiEncoding" +
      ` /FirstChar 32 /LastChar 126 /Widths [${widths}] /FontDescriptor 6 0 R >>`,
  );
  for (const content of contents) add(content);
  for (let i = 0; i < pages; i++) {
    add(
      `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]` +
        ` /Contents ${firstContent + (i % CONTENTS)} 0 R` +
        " /Resources << /Font << /F1 3 0 R /F2 7 0 R >> >> >>",
    );
  }

  const chunks: Uint8Array[] = [latin1("%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")];
  let length = chunks[0].length;
  const push = (chunk: Uint8Array) => {
    chunks.push(chunk);
    length += chunk.length;
  };
  const offsets: number[] = [];
  objects.forEach((object, i) => {
    offsets.push(length);
    push(latin1(`${i + 1} 0 obj\n`));
    for (const part of typeof object === "string" ? [latin1(object)] : object) push(part);
    push(latin1("\nendobj\n"));
  });
  const xref = length;
  let table = `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) table += `${String(offset).padStart(10, "0")} 00000 n \n`;
  table += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  push(latin1(table));
  return new Uint8Array(await new Blob(chunks as BlobPart[]).arrayBuffer());
}
