import { deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { baseUrl, browserForTests, openIsolatedPage } from "./browser";
import { dropFile, finish, openApp, waitForStudio } from "./appSession";
import { textPdf } from "./pdfFixtures";

// A file that is not opened is named for what stopped it: a photo too large by its pixel size, a
// damaged part of the program itself as the program's, never as the user's file.

const browser = browserForTests();
const DAMAGED_FILE = "may be damaged, or not a PDF, PNG, JPEG, WebP or HEIC";

function crc32(bytes: Uint8Array): number {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function pngChunk(type: string, data: Uint8Array): Buffer {
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const out = Buffer.alloc(body.length + 8);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crc32(body), body.length + 4);
  return out;
}

/** A whole, valid one-bit grey PNG of `side` × `side` white pixels: small on disk, huge decoded. */
function whitePng(side: number): Buffer {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header.set([1, 0, 0, 0, 0], 8);
  const row = Buffer.alloc(1 + Math.ceil(side / 8), 0xff);
  row[0] = 0;
  const pixels = deflateSync(Buffer.concat(Array.from({ length: side }, () => row)), { level: 9 });
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk("IHDR", header),
    pngChunk("IDAT", pixels),
    pngChunk("IEND", new Uint8Array()),
  ]);
}

describe("the start screen's word on a file that was not opened", () => {
  it("names a photo too large to open by its size, and the next photo opens", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await dropFile(page, "huge.png", "image/png", whitePng(30000));
    await page
      .getByRole("alert")
      .getByText("The photo is too large to open (30000 × 30000 pixels)")
      .waitFor();
    expect(await page.getByText(DAMAGED_FILE).count()).toBe(0);
    await dropFile(page, "small.png", "image/png", whitePng(400));
    await waitForStudio(page);
    await finish(session);
  });

  it.each([
    ["the PDF library's module", /\/assets\/pdf-[A-Za-z0-9_-]{8}\.js$/],
    ["the PDF library's worker", /\/assets\/pdf\.worker\.min-[A-Za-z0-9_-]{8}\.mjs$/],
  ])("names %s, cut short on disk, as the program's, not the file's", async (_part, asset) => {
    // No offline worker: it would serve the file from its cache past the damage.
    const session = await openIsolatedPage(browser, { serviceWorkers: "block" });
    const { page } = session;
    // The program's own file as a damaged install leaves it: its text ends half way.
    await page.route(asset, (route) =>
      route.fulfill({ contentType: "text/javascript", body: "export const broken = (" }),
    );
    await page.goto(baseUrl() + "/");
    const pdf = await textPdf([{ size: [612, 792], lines: ["Contact: anna@example.com"] }]);
    await dropFile(page, "letter.pdf", "application/pdf", pdf);
    await page.getByRole("alert").getByText("reinstall Velmora Studio").waitFor();
    expect(await page.getByText(DAMAGED_FILE).count()).toBe(0);
    expect(await page.getByTestId("page-canvas").count()).toBe(0);
    await finish(session);
  });
});
