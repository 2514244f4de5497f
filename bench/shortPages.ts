// A long document of short pages, printed by Chromium: each A6 page a receipt of four lines,
// every fifth with an e-mail address and every seventh with a card number, so that an open
// finds something throughout. At 5,000 pages the file is about 1.8 MB, and the time an open
// spends on each page's own overhead shows beside the little text there is to read.
import type { Browser } from "playwright-core";

function receiptsHtml(pages: number): string {
  const sections: string[] = [];
  for (let p = 1; p <= pages; p++) {
    const extra =
      p % 5 === 0
        ? `receipts${p}@example.org`
        : p % 7 === 0
          ? "card 4716-2093-5581-7742"
          : `REF ${String(p * 7919).padStart(9, "0")}`;
    sections.push(
      `<section><div>RECEIPT ${p}</div><div>2026-05-${String((p % 28) + 1).padStart(2, "0")} ` +
        `GBP ${(p % 997) + 0.5}</div><div>${extra}</div><div>Thank you</div></section>`,
    );
  }
  return `<!doctype html><html><head><style>
    body { margin: 0; font: 11px/16px "DejaVu Sans", sans-serif; }
    section { height: 148mm; padding: 32px; box-sizing: border-box; break-after: page; overflow: hidden; }
  </style></head><body>${sections.join("")}</body></html>`;
}

/** `pages` short A6 pages printed by Chromium. */
export async function shortPagesPdf(browser: Browser, pages: number): Promise<Uint8Array> {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.setContent(receiptsHtml(pages), { timeout: 300_000 });
    return await page.pdf({
      format: "A6",
      margin: { top: "0", right: "0", bottom: "0", left: "0" },
    });
  } finally {
    await context.close();
  }
}
