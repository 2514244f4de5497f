import { randomFillSync } from "node:crypto";
import { closeSync, mkdtempSync, openSync, rmSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { browserMemory } from "../bench/processMemory";
import {
  BOMB_SPELLINGS,
  GiB,
  MiB,
  nestedFlate,
  streamBody,
} from "../src/intake/pdfjs/document/bombs.testing";
import { browserForTests } from "./browser";
import { dropFile, finish, openApp, tool, waitForStudio, withFile } from "./appSession";
import { textPdf } from "./pdfFixtures";

// PDFs standing for gigabytes in every spelling pdf.js reads, each of which a count that read
// the file by its text alone let through to kill the page: each is refused with the start
// screen's notice, the browser's memory stays sane, and a letter opens next. And a file of
// nearly 600 MB whose bomb lies past a large harmless stream, which a count holding the whole
// file as one string did not count at all.

const browser = browserForTests();

const NOTICE = "This PDF is too large to read safely";
/** The browser's processes together, at their peak while refusing (a bomb opened took 11 GiB). */
const MOST_MEMORY_MB = 3 * 1024;

async function refusesThenOpensALetter(page: Page, give: () => Promise<void>) {
  const memory = browserMemory();
  const started = Date.now();
  await give();
  await page.getByRole("alert").getByText(NOTICE).waitFor({ timeout: 60_000 });
  const took = Date.now() - started;
  const peakMB = memory.stop();
  const letter = await textPdf([{ size: [612, 792], lines: ["Call 020 7946 0018"] }]);
  await dropFile(page, "letter.pdf", "application/pdf", letter);
  await waitForStudio(page);
  await page.getByText("letter.pdf").first().waitFor();
  return { took, peakMB };
}

describe("a PDF standing for gigabytes, however its streams are written", () => {
  it.each(Object.entries(BOMB_SPELLINGS))(
    "%s is refused with the notice, and a letter opens next",
    async (name, make) => {
      const bomb = make(4 * GiB);
      // qpdf reads the file's structure (its content would take it gigabytes).
      withFile(bomb, "bomb.pdf", (path) => tool("qpdf", ["--show-npages", path]));
      const session = await openApp(browser);
      const { page } = session;
      const { took, peakMB } = await refusesThenOpensALetter(page, () =>
        dropFile(page, "bomb.pdf", "application/pdf", bomb),
      );
      console.log(
        `${name}: ${bomb.length} bytes, refused in ${took} ms, peak ${Math.round(peakMB)} MB`,
      );
      expect(peakMB).toBeLessThan(MOST_MEMORY_MB);
      await finish(session);
    },
  );

  it("a file of nearly 600 MB whose bomb lies past a large harmless stream is refused", async () => {
    const dir = mkdtempSync(join(tmpdir(), "velmora-bomb-"));
    const path = join(dir, "large.pdf");
    try {
      const size = writeLargeBomb(path, 560 * MiB);
      tool("qpdf", ["--show-npages", path]);
      const session = await openApp(browser);
      const { page } = session;
      const { took, peakMB } = await refusesThenOpensALetter(page, async () => {
        const chooser = page.waitForEvent("filechooser");
        await page.getByRole("button", { name: "Browse Files" }).click();
        await (await chooser).setFiles(path);
      });
      console.log(`${size} bytes, refused in ${took} ms, peak ${Math.round(peakMB)} MB`);
      expect(peakMB).toBeLessThan(MOST_MEMORY_MB);
      await finish(session);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

/**
 * A one-page file on disk: a stream of `noise` random bytes, then the page's content stream,
 * Flate of Flate of 4 GiB of zeros. Written a piece at a time; yields its size.
 */
function writeLargeBomb(path: string, noise: number): number {
  const out = openSync(path, "w");
  let at = 0;
  const offsets: number[] = [];
  const write = (bytes: Uint8Array) => {
    writeSync(out, bytes);
    at += bytes.length;
  };
  const object = (num: number, body: Uint8Array) => {
    offsets[num] = at;
    write(Buffer.concat([Buffer.from(`${num} 0 obj\n`), body, Buffer.from("\nendobj\n")]));
  };
  try {
    write(Buffer.from("%PDF-1.7\n"));
    object(1, Buffer.from("<< /Type /Catalog /Pages 2 0 R >>"));
    object(2, Buffer.from("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"));
    object(
      3,
      Buffer.from("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>"),
    );
    offsets[4] = at;
    write(Buffer.from(`4 0 obj\n<< /Length ${noise} >>\nstream\n`));
    const piece = Buffer.alloc(16 * MiB);
    for (let left = noise; left > 0; left -= piece.length) {
      write(randomFillSync(piece).subarray(0, Math.min(left, piece.length)));
    }
    write(Buffer.from("\nendstream\nendobj\n"));
    const bomb = nestedFlate(4 * GiB);
    object(5, streamBody(`/Filter [/FlateDecode /FlateDecode] /Length ${bomb.length}`, bomb));
    const rows = offsets.slice(1).map((offset) => `${String(offset).padStart(10, "0")} 00000 n \n`);
    write(
      Buffer.from(
        `xref\n0 6\n0000000000 65535 f \n${rows.join("")}` +
          `trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n${at}\n%%EOF\n`,
      ),
    );
  } finally {
    closeSync(out);
  }
  return at;
}
