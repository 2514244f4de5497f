import { execFileSync } from "node:child_process";
import { deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { browserMemory } from "../bench/processMemory";
import { browserForTests } from "./browser";
import {
  dropFile,
  finish,
  jpegSegments,
  openApp,
  tool,
  waitForStudio,
  withFile,
} from "./appSession";
import { objectsPdf, textPdf } from "./pdfFixtures";
import { COVERED, phraseWords, renderBurned, wordsOf } from "./support/burnedPages";

// Pictures whose size is not what their dictionary says at a glance: a JPEG whose frame is a
// thousand times larger than its dictionary, an inline image in a compressed content stream and
// an image whose size lies in objects of its own, both far past what a page picture holds.
// Each is left out unread, named on its page, and the rest of the page burns as usual.

const browser = browserForTests();

const GiB = 1024 ** 3;
const EMAIL = "anna@example.com";
const TEXT = `BT /F1 14 Tf 72 720 Td (Contact: ${EMAIL}) Tj ET\n`;

/** A PDF of numbered objects (1 the catalog, 2 the page tree, 3 its one page), checked by qpdf. */
function pdfOf(objects: Buffer[]): Buffer {
  const raw = objectsPdf(objects);
  // Sound in structure: only the picture's size is out of all proportion.
  withFile(raw, "lying.pdf", (path) => tool("qpdf", ["--show-npages", path]));
  return raw;
}

const stream = (dictionary: string, data: Buffer) =>
  Buffer.concat([
    Buffer.from(`<< ${dictionary} /Length ${data.length} >>\nstream\n`),
    data,
    Buffer.from("\nendstream"),
  ]);

/** The catalog, the page tree and a letter page drawing `contents` (object 4) with `xobjects`. */
const letterObjects = (xobjects: string) => [
  Buffer.from("<< /Type /Catalog /Pages 2 0 R >>"),
  Buffer.from("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
  Buffer.from(
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " +
      `/Resources << /Font << /F1 5 0 R >> /XObject << ${xobjects} >> >> >>`,
  ),
];
const HELVETICA = Buffer.from("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
const DRAW_IMAGE = Buffer.from(`q 300 0 0 300 72 300 cm /Im0 Do Q\n${TEXT}`);

/** A 64 × 64 JPEG by ImageMagick whose frame header is made to say 65500 × 65500. */
function lyingJpeg(): Buffer {
  const jpeg = execFileSync("/usr/bin/convert", [
    "-size",
    "64x64",
    "gradient:red-blue",
    "-sampling-factor",
    "2x2",
    "jpg:-",
  ]);
  const frame = jpegSegments(jpeg).find((segment) => segment.marker === 0xc0)!;
  frame.payload.writeUInt16BE(65500, 1);
  frame.payload.writeUInt16BE(65500, 3);
  return jpeg;
}

function lyingJpegPdf(): Buffer {
  const image = stream(
    "/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB " +
      "/BitsPerComponent 8 /Filter /DCTDecode",
    lyingJpeg(),
  );
  return pdfOf([...letterObjects("/Im0 6 0 R"), stream("", DRAW_IMAGE), HELVETICA, image]);
}

/** An inline image of 100000 × 100000 grey pixels inside a Flate content stream. */
function inlineImagePdf(): Buffer {
  const data = deflateSync(Buffer.alloc(1 << 20), { level: 9 }).toString("hex");
  const content = Buffer.from(
    "q 300 0 0 300 72 300 cm\n" +
      `BI /W 100000 /H 100000 /CS /G /BPC 8 /F [/AHx /Fl] ID ${data}> EI\nQ\n${TEXT}`,
  );
  return pdfOf([
    ...letterObjects(""),
    stream("/Filter /FlateDecode", deflateSync(content)),
    HELVETICA,
  ]);
}

/** An image whose width and height are objects of their own, 100000 each. */
function indirectSizePdf(): Buffer {
  const zeros = deflateSync(Buffer.alloc(1 << 20), { level: 9 });
  const image = stream(
    "/Type /XObject /Subtype /Image /Width 7 0 R /Height 8 0 R /ColorSpace /DeviceGray " +
      "/BitsPerComponent 8 /Filter /FlateDecode",
    zeros,
  );
  return pdfOf([
    ...letterObjects("/Im0 6 0 R"),
    stream("", DRAW_IMAGE),
    HELVETICA,
    image,
    Buffer.from("100000"),
    Buffer.from("100000"),
  ]);
}

describe("a PDF picture whose real size is far past what its page can hold", () => {
  it.each([
    ["a JPEG of 64 × 64 whose frame says 65500 × 65500", lyingJpegPdf],
    ["an inline image of 100000 × 100000 in a compressed content stream", inlineImagePdf],
    ["an image whose width and height of 100000 are objects of their own", indirectSizePdf],
  ])("%s is named, not drawn, the page burns, and a letter burns next", async (label, make) => {
    const source = make();
    expect(source.length).toBeLessThan(20_000);
    const session = await openApp(browser);
    const { page } = session;
    const memory = browserMemory();
    const started = Date.now();
    await dropFile(page, "lying.pdf", "application/pdf", source);
    await waitForStudio(page);
    await page
      .getByTestId("undrawn-notice")
      .getByText("Not drawn here: a picture.")
      .waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: /^Burn \(\d+\)$/ }).click();
    await page.getByRole("button", { name: "Burned ✓" }).waitFor({ timeout: 60_000 });
    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByText("Document Cryptographically Sanitized").waitFor();
    expect(await page.getByTestId("undrawn-pages").locator("li").allInnerTexts()).toEqual([
      "Page 1: a picture",
    ]);
    await page.getByRole("button", { name: "Save to Files" }).click();
    const burned = (await session.nextDownload()).bytes;
    const took = Date.now() - started;
    const peakMB = memory.stop();
    // Decoding the JPEG took the tab down after 75–84 s; leaving it out takes seconds.
    expect(took).toBeLessThan(60_000);
    expect(peakMB).toBeLessThan((3 * GiB) / 1024 ** 2);
    // The page's text is burned as on any page: the suggested address is covered where poppler
    // places it on the same page without the picture (poppler takes seconds over the picture).
    const [textPage] = wordsOf(
      pdfOf([...letterObjects(""), stream("", Buffer.from(TEXT)), HELVETICA]),
    );
    const address = phraseWords(textPage.words, EMAIL)[0];
    const covered = renderBurned(burned, 1).darkShare(address);
    console.log(
      `${label}: ${source.length} bytes, burned in ${took} ms, peak ${Math.round(peakMB)} MB, ` +
        `address ${(covered * 100).toFixed(1)}% dark`,
    );
    expect(covered).toBeGreaterThanOrEqual(COVERED);

    await page.getByRole("button", { name: "Sanitize Another" }).click();
    const letter = await textPdf([{ size: [612, 792], lines: [`Write to ${EMAIL}`] }]);
    await dropFile(page, "letter.pdf", "application/pdf", letter);
    await waitForStudio(page);
    await page.getByText("letter.pdf").first().waitFor();
    await page.getByRole("button", { name: /^Burn \(\d+\)$/ }).click();
    await page.getByRole("button", { name: "Burned ✓" }).waitFor();
    await finish(session);
  });
});
