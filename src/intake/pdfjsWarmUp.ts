// A worker that has just started has compiled almost none of the library's parser: the first
// document it reads pays for that, page after page. Reading the text of a tiny document made
// here, while the start screen is idle, moves most of that cost out of the user's first open.
import type { Pdfjs } from "./pdfjsEngine";
import { getDocumentOnSharedWorker, releasePdfjsTask, type PdfjsWorkerRole } from "./pdfjsWorker";

/** A one-page PDF with a line of text in a standard font, its cross-reference table exact. */
export function warmUpPdf(): Uint8Array {
  const text = "BT /F1 11 Tf 12 24 Td (Statement 2026-05-01 GBP 12.50 billing@example.org) Tj ET";
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 60] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    `<< /Length ${text.length} >>\nstream\n${text}\nendstream`,
  ];
  let body = "%PDF-1.4\n";
  const offsets: number[] = [];
  objects.forEach((object, i) => {
    offsets.push(body.length);
    body += `${i + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = body.length;
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) body += `${String(offset).padStart(10, "0")} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return new TextEncoder().encode(body);
}

async function warmUp(pdfjs: Pdfjs, role: PdfjsWorkerRole): Promise<void> {
  const task = getDocumentOnSharedWorker(pdfjs, { data: warmUpPdf() }, role, false);
  try {
    const document = await task.promise;
    const page = await document.getPage(1);
    await page.getTextContent();
  } finally {
    task.destroy().catch(() => {});
    releasePdfjsTask(task, false);
  }
}

/** Reads the tiny document's text on both shared workers; never rejects. */
export async function warmUpPdfjsWorkers(pdfjs: Pdfjs): Promise<void> {
  await Promise.all([warmUp(pdfjs, "documents"), warmUp(pdfjs, "text")]).catch(() => {});
}
