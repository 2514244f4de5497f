import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import {
  dropFile,
  finish,
  jpegSegments,
  openApp,
  sha256,
  waitForStudio,
  withFile,
} from "./appSession";

// Photos: the built-in camera sample and a real camera JPEG whose metadata the user keeps.

const browser = browserForTests();
let dir: string;
let camera: Buffer;

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "velmora-photo-journey-"));
  const file = join(dir, "harbour.jpg");
  const thumb = join(dir, "thumb.jpg");
  execFileSync("convert", ["-size", "320x240", "gradient:#30c030-#3030c0", file]);
  execFileSync("convert", ["-size", "32x24", "xc:#ff0000", thumb]);
  execFileSync("exiftool", [
    "-q",
    "-overwrite_original",
    "-Make=VelmoraCam",
    "-Model=Pocket 7",
    "-GPSLatitude=51.5072",
    "-GPSLatitudeRef=N",
    "-GPSLongitude=0.1276",
    "-GPSLongitudeRef=W",
    `-ThumbnailImage<=${thumb}`,
    file,
  ]);
  camera = readFileSync(file);
});
afterAll(async () => {
  rmSync(dir, { recursive: true, force: true });
});

const exifTags = (bytes: Uint8Array, name: string): Record<string, unknown> =>
  withFile(bytes, name, (path) =>
    JSON.parse(execFileSync("exiftool", ["-j", "-G", path]).toString()),
  )[0];

describe("the sample photo", () => {
  it("opens from the address with the face in blur; keeping metadata reads PRESERVED; New File starts over", async () => {
    const session = await openApp(browser, { path: "/?samplePhoto=1" });
    const { page } = session;
    await waitForStudio(page);
    const bar = page.getByTestId("exif-gps-bar");
    await bar.getByText("Location coordinates and camera info are permanently purged").waitFor();
    await page.getByText("1 of 1 suggestions active").waitFor();
    await page.getByTitle("Current style: blur (Click to toggle)").waitFor();

    await bar.getByRole("checkbox").uncheck();
    await bar
      .getByText("Original camera model, timestamps & GPS are preserved in export")
      .waitFor();
    await bar.getByText("Keep", { exact: true }).waitFor();

    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByText("Document Cryptographically Sanitized").waitFor();
    await page.getByText(/^1 sensitive zones permanently destroyed in \d+ms$/).waitFor();
    const badge = page.getByRole("dialog").locator("span", { hasText: "EXIF GPS:" });
    expect((await badge.innerText()).replace(/\s+/g, " ").trim()).toBe("EXIF GPS: PRESERVED");
    // The drawn sample carries no metadata segment, so there is nothing to keep: a PNG.
    const shown = (await page.getByTestId("sanitized-sha256").innerText()).trim();
    await page.getByRole("button", { name: "Save Image" }).click();
    const file = await session.nextDownload();
    expect(file.name).toBe("sanitized_Camera_Family_Photo.png");
    expect(sha256(file.bytes)).toBe(shown);
    await page.getByLabel("Close").click();

    await page.getByTitle("Open another file").click();
    // The address still asks for the sample, so it opens again at once (the start screen may be
    // gone before a check could see it); the reset shows as the purge being chosen again.
    await page
      .getByTestId("exif-gps-bar")
      .getByText("Location coordinates and camera info are permanently purged")
      .waitFor();
    await page.getByText("1 of 1 suggestions active").waitFor();
    await finish(session);
  });
});

describe("a camera JPEG", () => {
  it("keeps only the sanitised camera segment when the user keeps metadata, and none when purged", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await dropFile(page, "harbour.jpg", "image/jpeg", camera);
    await waitForStudio(page);
    const bar = page.getByTestId("exif-gps-bar");
    await bar.getByRole("checkbox").uncheck();

    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByRole("button", { name: "Save Image" }).click();
    const kept = await session.nextDownload();
    expect(kept.name).toBe("sanitized_harbour.jpg");
    const segments = jpegSegments(kept.bytes);
    expect(segments[0].marker).toBe(0xe1);
    expect(segments.filter((s) => s.marker === 0xe1)).toHaveLength(1);
    expect(segments[0].payload.subarray(0, 6).toString("latin1")).toBe("Exif\0\0");
    const tags = exifTags(kept.bytes, "kept.jpg");
    expect(tags["EXIF:Make"]).toBe("VelmoraCam");
    expect(tags["EXIF:GPSLatitudeRef"]).toBe("North");
    expect(tags["EXIF:ThumbnailImage"]).toBeUndefined();
    const keptCertificate = await certificateFrom(session);
    expect(keptCertificate.redaction_metrics).toMatchObject({
      metadata_scrubbed: false,
      exif_gps_erased: false,
    });

    await page.getByLabel("Close").click();
    await bar.getByRole("checkbox").check();
    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByRole("button", { name: "Save Image" }).click();
    const purged = await session.nextDownload();
    expect(purged.name).toBe("sanitized_harbour.png");
    const purgedTags = Object.keys(exifTags(purged.bytes, "purged.png"));
    expect(
      purgedTags.filter((k) => /^(EXIF|XMP|IPTC|MakerNotes)/.test(k) || k.includes("GPS")),
    ).toEqual([]);
    expect(purged.bytes.toString("latin1")).not.toMatch(/VelmoraCam|Pocket 7/);
    await finish(session);
  });
});

async function certificateFrom(session: Awaited<ReturnType<typeof openApp>>) {
  await session.page.getByRole("button", { name: "Audit Proof (.json)" }).click();
  return JSON.parse((await session.nextDownload()).bytes.toString("utf8"));
}
