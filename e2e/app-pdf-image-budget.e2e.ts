import { deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import { dropFile, finish, openApp, tool, waitForStudio, withFile } from "./appSession";
import { objectsPdf, textPdf } from "./pdfFixtures";

// A page that draws an image declaring far more pixels than any page picture can hold: the
// image is left out before it is decoded, so the file opens and burns at once instead of
// keeping the worker busy for minutes.

const browser = browserForTests();

/** One letter page with a text line and a 100000 × 100000 grey image over 16 MiB of Flate zeros. */
function imageBombPdf(): Uint8Array {
  const zeros = deflateSync(Buffer.alloc(16 << 20), { level: 9 });
  const content = Buffer.from(
    "q 300 0 0 300 72 300 cm /Im0 Do Q\nBT /F1 14 Tf 72 720 Td (Contact: anna@example.com) Tj ET\n",
    "latin1",
  );
  const objects: Buffer[] = [
    Buffer.from("<< /Type /Catalog /Pages 2 0 R >>"),
    Buffer.from("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
    Buffer.from(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " +
        "/Resources << /Font << /F1 6 0 R >> /XObject << /Im0 5 0 R >> >> >>",
    ),
    Buffer.concat([
      Buffer.from(`<< /Length ${content.length} >>\nstream\n`),
      content,
      Buffer.from("\nendstream"),
    ]),
    Buffer.concat([
      Buffer.from(
        "<< /Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceGray " +
          `/BitsPerComponent 8 /Filter /FlateDecode /Length ${zeros.length} >>\nstream\n`,
      ),
      zeros,
      Buffer.from("\nendstream"),
    ]),
    Buffer.from("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"),
  ];
  // qpdf reads it back whole: the file is a sound PDF, only its image is out of all proportion.
  const raw = objectsPdf(objects);
  withFile(raw, "bomb.pdf", (path) => tool("qpdf", ["--check", path]));
  return raw;
}

describe("a PDF image past every page picture's size", () => {
  it("opens and burns without decoding it, and the next file opens", async () => {
    const bomb = imageBombPdf();
    expect(bomb.length).toBeLessThan(100_000);
    const session = await openApp(browser);
    const { page } = session;

    const started = Date.now();
    await dropFile(page, "bomb.pdf", "application/pdf", bomb);
    await waitForStudio(page);
    // The page says what it left out, in the studio and in the result dialog.
    await page.getByTestId("undrawn-notice").getByText("Not drawn here: a picture.").waitFor();
    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByText("Document Cryptographically Sanitized").waitFor();
    await page.getByTestId("undrawn-pages").getByText("Page 1: a picture").waitFor();
    // Decoding the image took minutes; leaving it out takes a few seconds on a busy machine.
    expect(Date.now() - started).toBeLessThan(45_000);
    await page.getByRole("button", { name: "Sanitize Another" }).click();
    const letter = await textPdf([{ size: [612, 792], lines: ["Call 020 7946 0018"] }]);
    await dropFile(page, "letter.pdf", "application/pdf", letter);
    await waitForStudio(page);
    await page.getByText("letter.pdf").first().waitFor();
    await finish(session);
  });
});
