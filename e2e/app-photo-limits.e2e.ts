import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import { dropFile, finish, openApp, waitForStudio } from "./appSession";

// Photos past what a canvas holds or a decoder may allocate: one is scaled down and says so, with
// both sizes, over the page and in the result dialog; one too large to decode is refused by the
// size its header declares, HEIC too, and the next photo opens.

const browser = browserForTests();
const SCALED = "Scaled down to fit: 20000 × 3000 pixels became 16384 × 2457.";
const TOO_LARGE =
  "The photo is too large to open (60000 × 60000 pixels). Scale it down and try again.";
const DAMAGED_FILE = "may be damaged, or not a PDF, PNG, JPEG, WebP or HEIC";

let dir: string;
let wide: Buffer;
let forgedHeic: Buffer;
let harbour: Buffer;

/** The HEIC with its `ispe` of `from` made to declare 60000 × 60000 pixels. */
function declaring60000(heic: Buffer, from: [number, number]): Buffer {
  const seek = Buffer.alloc(16);
  seek.write("ispe", 0, "latin1");
  seek.writeUInt32BE(from[0], 8);
  seek.writeUInt32BE(from[1], 12);
  const at = heic.indexOf(seek);
  if (at < 0 || heic.indexOf(seek, at + 1) >= 0) throw new Error("no single ispe to patch");
  const forged = Buffer.from(heic);
  forged.writeUInt32BE(60000, at + 8);
  forged.writeUInt32BE(60000, at + 12);
  return forged;
}

/** Width and height from a PNG's IHDR. */
const pngSize = (png: Buffer) => [png.readUInt32BE(16), png.readUInt32BE(20)];

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "velmora-photo-limits-"));
  // The system's policy stops ImageMagick at 16K pixels a side; this one lets it make the photo.
  writeFileSync(
    join(dir, "policy.xml"),
    `<policymap>
  <policy domain="resource" name="width" value="64KP"/>
  <policy domain="resource" name="height" value="64KP"/>
</policymap>`,
  );
  const env = { ...process.env, MAGICK_CONFIGURE_PATH: dir };
  execFileSync("/usr/bin/convert", ["-size", "20000x3000", "xc:white", join(dir, "wide.jpg")], {
    env,
  });
  wide = readFileSync(join(dir, "wide.jpg"));
  execFileSync("/usr/bin/convert", ["-size", "640x480", "gradient:#c03030-#3030c0", "in.png"], {
    cwd: dir,
  });
  execFileSync("heif-enc", ["-o", "in.heic", "in.png"], { cwd: dir });
  forgedHeic = declaring60000(readFileSync(join(dir, "in.heic")), [640, 480]);
  execFileSync("/usr/bin/convert", ["-size", "320x240", "gradient:#30c030-#3030c0", "h.jpg"], {
    cwd: dir,
  });
  harbour = readFileSync(join(dir, "h.jpg"));
});
afterAll(() => {
  rmSync(dir, { recursive: true, force: true });
});

describe("a photo past the canvas limits", () => {
  it("opens scaled down, and the studio and the result dialog give both sizes", async () => {
    console.log(`20000 × 3000 JPEG: ${wide.length} bytes`);
    const session = await openApp(browser);
    const { page } = session;
    await dropFile(page, "wide.jpg", "image/jpeg", wide);
    await waitForStudio(page);
    expect(await page.getByTestId("scaled-notice").innerText()).toBe(SCALED);

    await page.getByRole("button", { name: "Export" }).first().click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("Document Cryptographically Sanitized").waitFor();
    expect(await dialog.getByTestId("scaled-photo").innerText()).toBe(SCALED);
    // The studio still says it over the burned photo.
    expect(await page.getByTestId("scaled-notice").innerText()).toBe(SCALED);
    await dialog.getByRole("button", { name: "Save Image" }).click();
    const burned = await session.nextDownload();
    expect(burned.name).toBe("sanitized_wide.png");
    console.log(`burned: ${pngSize(burned.bytes).join(" × ")} pixels`);
    expect(pngSize(burned.bytes)).toEqual([16384, 2457]);
    await finish(session);
  });
});

describe("a HEIC whose header declares 60000 × 60000 pixels", () => {
  it("is refused by that size before it is decoded, and the next photo opens unscaled", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await dropFile(page, "forged.heic", "image/heic", forgedHeic);
    expect(await page.getByRole("alert").innerText()).toBe(TOO_LARGE);
    expect(await page.getByText(DAMAGED_FILE).count()).toBe(0);
    // The converter never ran: it says so when it gives up on a file.
    expect(session.consoleLines.filter((line) => line.includes("heic2any"))).toEqual([]);

    await dropFile(page, "harbour.jpg", "image/jpeg", harbour);
    await waitForStudio(page);
    expect(await page.getByTestId("scaled-notice").count()).toBe(0);
    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByRole("dialog").getByText("Document Cryptographically Sanitized").waitFor();
    expect(await page.getByTestId("scaled-photo").count()).toBe(0);
    expect(await page.getByText(/Scaled down/).count()).toBe(0);
    await finish(session);
  });
});
