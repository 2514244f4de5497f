import { constants, deflateRawSync, deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { browserMemory } from "../bench/processMemory";
import { browserForTests } from "./browser";
import { dropFile, finish, openApp, tool, waitForStudio, withFile } from "./appSession";
import { objectsPdf, textPdf } from "./pdfFixtures";

// PDFs whose compressed streams stand for gigabytes: each is refused with the start screen's
// notice within seconds, instead of the engine inflating it for minutes into all the memory
// there is, and a good file opens next.

const browser = browserForTests();

const GiB = 1024 ** 3;

/** The zlib data of `size` zeros (a multiple of 64 MiB), made without ever holding them. */
function flateOfZeros(size: number): Buffer {
  const chunk = 64 * 1024 ** 2;
  // A block of zeros refers back only to the byte before it, itself a zero: repeated, it stays
  // valid. A full flush ends it on a byte, not final.
  const block = deflateRawSync(Buffer.alloc(chunk), {
    level: 9,
    finishFlush: constants.Z_FULL_FLUSH,
  });
  const end = deflateRawSync(Buffer.alloc(0));
  // Adler-32 of n zeros: its low half stays 1, its high half counts the bytes.
  const adler = Buffer.alloc(4);
  adler.writeUInt32BE((((size % 65521) << 16) | 1) >>> 0);
  return Buffer.concat([
    Buffer.from([0x78, 0xda]),
    ...Array.from({ length: size / chunk }, () => block),
    end,
    adler,
  ]);
}

/** One letter page whose content stream is `data` under `filters`, checked whole by qpdf. */
function pagePdf(data: Buffer, filters: string): Uint8Array {
  const objects: Buffer[] = [
    Buffer.from("<< /Type /Catalog /Pages 2 0 R >>"),
    Buffer.from("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
    Buffer.from("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>"),
    Buffer.concat([
      Buffer.from(`<< /Filter ${filters} /Length ${data.length} >>\nstream\n`),
      data,
      Buffer.from("\nendstream"),
    ]),
  ];
  const raw = objectsPdf(objects);
  // qpdf reads its structure (checking its content would inflate it): only what the stream
  // inflates to is out of all proportion.
  withFile(raw, "bomb.pdf", (path) => tool("qpdf", ["--show-npages", path]));
  return raw;
}

const NOTICE = "This PDF is too large to read safely";

describe("a PDF whose streams inflate past what can be read safely", () => {
  it.each([
    ["a 4 GiB content stream", () => pagePdf(flateOfZeros(4 * GiB), "/FlateDecode"), 5_000_000],
    [
      "two nested Flate filters standing for 8 GiB",
      () =>
        pagePdf(deflateSync(flateOfZeros(8 * GiB), { level: 9 }), "[/FlateDecode /FlateDecode]"),
      100_000,
    ],
  ])(
    "%s is refused with the notice in seconds, and a good file opens next",
    async (_, make, size) => {
      const bomb = make();
      expect(bomb.length).toBeLessThan(size);
      const session = await openApp(browser);
      const { page } = session;
      const memory = browserMemory();
      const started = Date.now();
      await dropFile(page, "bomb.pdf", "application/pdf", bomb);
      await page.getByRole("alert").getByText(NOTICE).waitFor({ timeout: 60_000 });
      const took = Date.now() - started;
      const peakMB = memory.stop();
      console.log(
        `${_}: ${bomb.length} bytes, refused in ${took} ms, peak ${Math.round(peakMB)} MB`,
      );
      // Inflating it took minutes and gigabytes, and ended in no notice at all. Counting to the
      // budget takes seconds (bench figures: 1.2–5.5 s on a quiet machine; the wait above bounds
      // it), and holds little memory, which a busy machine does not change.
      expect(peakMB).toBeLessThan(1536);

      const letter = await textPdf([{ size: [612, 792], lines: ["Call 020 7946 0018"] }]);
      await dropFile(page, "letter.pdf", "application/pdf", letter);
      await waitForStudio(page);
      await page.getByText("letter.pdf").first().waitFor();
      await finish(session);
    },
  );
});
