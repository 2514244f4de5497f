import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { forEachJpegSegment } from "../src/intake/photo/jpegSegments";
import { browserForTests, openIsolatedPage, type IsolatedPage } from "./browser";
import { servePage, type PageServer } from "./support/pageServer";

type PhotoModule = typeof import("../src/intake/photo/photo");
type StoreModule = typeof import("../src/studio/store/studioStore");
type FacesModule = typeof import("../src/detection/faces");
type ServicesModule = typeof import("../src/screens/services");
type FakesModule = typeof import("../src/studio/store/fakes.testing");

interface IntakeOutcome {
  width: number;
  height: number;
  hasGpsData: boolean;
  type: string;
  clean: string;
  /** RGB at a point 10 px in from each corner: top-left, top-right, bottom-left, bottom-right. */
  corners: number[][];
  bitmapAvailable: boolean;
  engineUpright: boolean;
  /** Whether the intake said it scaled the photo down to fit the canvas limits. */
  scaledDown: boolean;
}

let dir: string;
const browser = browserForTests();
let source: PageServer;

function tool(command: string, ...args: string[]): void {
  execFileSync(command, args, { cwd: dir, stdio: "pipe" });
}

function fixture(name: string): string {
  return readFileSync(join(dir, name)).toString("base64");
}

function app1Count(bytes: Uint8Array): number {
  let count = 0;
  forEachJpegSegment(bytes, (marker) => void (marker === 0xe1 && count++));
  return count;
}

declare global {
  interface Window {
    intake: {
      photo: PhotoModule;
      store: StoreModule;
      faces: FacesModule;
      services: ServicesModule;
      fakes: FakesModule;
    };
  }
}

/** A page on the source server with the intake modules on `window.intake`. */
async function intakePage(): Promise<IsolatedPage> {
  const isolated = await openIsolatedPage(browser);
  await isolated.page.goto(source.url);
  // A module script, because the test runner rewrites dynamic imports inside evaluated code.
  await isolated.page.addScriptTag({
    type: "module",
    content: [
      'import * as photo from "/src/intake/photo/photo.ts";',
      'import * as store from "/src/studio/store/studioStore.ts";',
      'import * as faces from "/src/detection/faces.ts";',
      'import * as services from "/src/screens/services.ts";',
      'import * as fakes from "/src/studio/store/fakes.testing.ts";',
      "window.intake = { photo, store, faces, services, fakes };",
    ].join("\n"),
  });
  await isolated.page.waitForFunction(() => window.intake !== undefined);
  return isolated;
}

/** Runs the photo intake in the page on a file made from the given bytes. */
function runIntake(
  page: Page,
  args: { bytes: string; name: string; type: string; withoutBitmap?: boolean },
): Promise<IntakeOutcome> {
  return page.evaluate(async ({ bytes, name, type, withoutBitmap }) => {
    if (withoutBitmap) Reflect.deleteProperty(window, "createImageBitmap");
    const { photo } = window.intake;
    const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
    const { cleanBlob, hasGpsData, scaledDown } = await photo.scrubPhotoMetadata(
      new File([data], name, { type }),
    );
    const image = await photo.decodeImageBlob(cleanBlob);
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext("2d")!;
    context.drawImage(image, 0, 0);
    const w = canvas.width;
    const h = canvas.height;
    const corners = [
      [10, 10],
      [w - 11, 10],
      [10, h - 11],
      [w - 11, h - 11],
    ].map(([x, y]) => [...context.getImageData(x, y, 1, 1).data.slice(0, 3)]);
    const clean = new Uint8Array(await cleanBlob.arrayBuffer());
    let binary = "";
    for (const byte of clean) binary += String.fromCharCode(byte);
    return {
      width: w,
      height: h,
      hasGpsData,
      type: cleanBlob.type,
      clean: btoa(binary),
      corners,
      bitmapAvailable: typeof window.createImageBitmap === "function",
      engineUpright: await photo.engineDecodesUpright(),
      scaledDown: scaledDown !== undefined,
    };
  }, args);
}

const isRed = ([r, g, b]: number[]) => r > 200 && g < 60 && b < 60;
const isBlue = ([r, g, b]: number[]) => r < 80 && b > 120 && g < 120;

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), "velmora-intake-"));
  // 400 × 300 stored, a red square in the stored top-left corner; orientation 6 shows it
  // turned a quarter clockwise, so upright it is 300 × 400 with the red square top-right.
  tool(
    "convert",
    "-size",
    "400x300",
    "xc:#2050a0",
    "-fill",
    "#ff0000",
    "-draw",
    "rectangle 0,0 59,59",
    "plain.jpg",
  );
  writeFileSync(join(dir, "turned.jpg"), readFileSync(join(dir, "plain.jpg")));
  tool(
    "exiftool",
    "-q",
    "-overwrite_original",
    "-n",
    "-Orientation=6",
    "-GPSLatitude=37.7749",
    "-GPSLatitudeRef=N",
    "-GPSLongitude=122.4194",
    "-GPSLongitudeRef=W",
    "-Make=Velmora Test Camera",
    "turned.jpg",
  );
  tool(
    "convert",
    "-size",
    "320x240",
    "xc:#30a050",
    "-fill",
    "#ff0000",
    "-draw",
    "rectangle 0,0 59,59",
    "green.jpg",
  );
  // From a JPEG, as a camera's pixels arrive: heif-enc keeps its 4:2:0 YCbCr, which the decoder
  // inside heic2any reads (it refuses heif-enc's full-range 4:4:4 encoding of a PNG).
  tool("heif-enc", "-q", "80", "green.jpg", "-o", "green.heic");
  source = await servePage({ kind: "source" });
}, 120_000);

afterAll(async () => {
  await source?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe("photo intake in Chromium", () => {
  it.each([
    ["with createImageBitmap", false],
    ["on the manual path", true],
  ])(
    "an orientation-6 photo comes out upright, once, without metadata (%s)",
    async (_name, withoutBitmap) => {
      const { page, foreignRequests, pageErrors, context } = await intakePage();
      const out = await runIntake(page, {
        bytes: fixture("turned.jpg"),
        name: "turned.jpg",
        type: "image/jpeg",
        withoutBitmap,
      });
      expect(out.bitmapAvailable).toBe(!withoutBitmap);
      expect(out.engineUpright).toBe(true);
      expect([out.width, out.height]).toEqual([300, 400]);
      expect(out.scaledDown).toBe(false);
      expect(out.corners.map(isRed)).toEqual([false, true, false, false]);
      expect(isBlue(out.corners[0])).toBe(true);
      expect(out.hasGpsData).toBe(true);
      expect(out.type).toBe("image/jpeg");
      const clean = Buffer.from(out.clean, "base64");
      expect(app1Count(clean)).toBe(0);
      writeFileSync(join(dir, `clean-${withoutBitmap}.jpg`), clean);
      const tags = execFileSync("exiftool", ["-a", "-G1", "-s", `clean-${withoutBitmap}.jpg`], {
        cwd: dir,
      }).toString();
      expect(tags).not.toMatch(/GPS|Orientation|Velmora Test Camera|\[IFD0\]|\[XMP/);
      expect(pageErrors).toEqual([]);
      expect(foreignRequests).toEqual([]);
      await context.close();
    },
  );

  it("a HEIC made by heif-enc converts and opens", async () => {
    const { page, context, pageErrors, consoleLines } = await intakePage();
    const out = await runIntake(page, {
      bytes: fixture("green.heic"),
      name: "green.HEIC",
      type: "",
    });
    expect(consoleLines.filter((line) => line.includes("heic2any"))).toEqual([]);
    expect([out.width, out.height]).toEqual([320, 240]);
    expect(out.type).toBe("image/jpeg");
    expect(isRed(out.corners[0])).toBe(true);
    expect(out.hasGpsData).toBe(false);
    expect(pageErrors).toEqual([]);
    await context.close();
  });

  it.each([
    ["with createImageBitmap", false],
    ["on the manual path", true],
  ])(
    "a photo beyond the canvas area limit comes out scaled within it, aspect kept, and says so (%s)",
    async (_path, withoutBitmap) => {
      const { page, context, pageErrors } = await intakePage();
      const size = await page.evaluate(async (withoutBitmap) => {
        if (withoutBitmap) Reflect.deleteProperty(window, "createImageBitmap");
        const { photo } = window.intake;
        const canvas = document.createElement("canvas");
        canvas.width = 12000;
        canvas.height = 6000;
        const context = canvas.getContext("2d")!;
        context.fillStyle = "#808080";
        context.fillRect(0, 0, 12000, 6000);
        const big = await new Promise<Blob>((resolve) =>
          canvas.toBlob((b) => resolve(b!), "image/jpeg", 0.5),
        );
        canvas.width = 0;
        const { cleanBlob, scaledDown } = await photo.scrubPhotoMetadata(
          new File([big], "big.jpg", { type: "image/jpeg" }),
        );
        const image = await photo.decodeImageBlob(cleanBlob);
        return {
          width: image.naturalWidth,
          height: image.naturalHeight,
          clean: cleanBlob !== big,
          scaledDown,
        };
      }, withoutBitmap);
      expect(size.clean).toBe(true);
      expect(size.width * size.height).toBeLessThanOrEqual(2 ** 26);
      expect(size.width * size.height).toBeGreaterThan(2 ** 26 * 0.99);
      expect(size.width / size.height).toBeCloseTo(2, 2);
      expect(size.scaledDown).toEqual({
        from: { width: 12000, height: 6000 },
        to: { width: size.width, height: size.height },
      });
      expect(pageErrors).toEqual([]);
      await context.close();
    },
  );

  it("a photo whose object URL cannot be loaded is decoded through a data URL", async () => {
    const { page, context } = await intakePage();
    const size = await page.evaluate(async (bytes) => {
      const { photo } = window.intake;
      const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
      const revoked: string[] = [];
      URL.createObjectURL = () => "blob:http://127.0.0.1/gone";
      URL.revokeObjectURL = (url) => void revoked.push(url);
      const image = await photo.decodeImageBlob(new Blob([data], { type: "image/jpeg" }));
      return { width: image.naturalWidth, dataUrl: image.src.startsWith("data:"), revoked };
    }, fixture("turned.jpg"));
    expect(size).toEqual({ width: 300, dataUrl: true, revoked: ["blob:http://127.0.0.1/gone"] });
    await context.close();
  });

  it("the kept segment goes back sanitised: Orientation 1, no thumbnail", async () => {
    tool(
      "exiftool",
      "-q",
      "-overwrite_original",
      "-n",
      "-Orientation=6",
      "-Make=Velmora Test Camera",
      "plain.jpg",
    );
    tool("convert", "-size", "160x120", "xc:#ff00ff", "thumb.jpg");
    tool("exiftool", "-q", "-overwrite_original", "-ThumbnailImage<=thumb.jpg", "plain.jpg");
    const { page, context } = await intakePage();
    const injected = await page.evaluate(async (bytes) => {
      const { photo } = window.intake;
      const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
      const chunk = photo.extractExifChunk(data)!;
      const canvas = document.createElement("canvas");
      canvas.width = 8;
      canvas.height = 8;
      const output = await new Promise<Blob>((resolve) =>
        canvas.toBlob((b) => resolve(b!), "image/jpeg"),
      );
      const out = new Uint8Array(await (await photo.injectExifChunk(output, chunk)).arrayBuffer());
      let binary = "";
      for (const byte of out) binary += String.fromCharCode(byte);
      return btoa(binary);
    }, fixture("plain.jpg"));
    await context.close();
    writeFileSync(join(dir, "kept.jpg"), Buffer.from(injected, "base64"));
    const tags = execFileSync("exiftool", ["-a", "-G1", "-s", "-n", "kept.jpg"], {
      cwd: dir,
    }).toString();
    expect(tags).toMatch(/\[IFD0\]\s+Orientation\s+: 1\b/);
    expect(tags).toMatch(/Make\s+: Velmora Test Camera/);
    expect(tags).not.toMatch(/ThumbnailImage|\[IFD1\]/);
    expect(Buffer.from(injected, "base64").subarray(0, 4)).toEqual(
      Buffer.from([0xff, 0xd8, 0xff, 0xe1]),
    );
  });
});

/** A PNG that declares 30000 × 30000 pixels and carries no image data. */
function forgedHugePng(): Buffer {
  const ihdr = Buffer.alloc(25);
  ihdr.writeUInt32BE(13, 0);
  ihdr.write("IHDR", 4, "latin1");
  ihdr.writeUInt32BE(30000, 8);
  ihdr.writeUInt32BE(30000, 12);
  ihdr.set([8, 6, 0, 0, 0], 16);
  const end = Buffer.from([0, 0, 0, 0, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82]);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), ihdr, end]);
}

describe("loading bad files in Chromium", () => {
  it("each ends with the console error, no document, and the next good photo opens", async () => {
    tool("convert", "-size", "40x30", "xc:#808080", "grey.gif");
    const plain = readFileSync(join(dir, "turned.jpg"));
    const bad: [string, string, Buffer][] = [
      ["empty.jpg", "image/jpeg", Buffer.alloc(0)],
      ["notes.txt", "text/plain", Buffer.from("account 12345678")],
      ["grey.gif", "image/gif", readFileSync(join(dir, "grey.gif"))],
      [
        "vector.svg",
        "image/svg+xml",
        Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>'),
      ],
      ["cut.jpg", "image/jpeg", plain.subarray(0, 300)],
      ["broken.heic", "", Buffer.concat([Buffer.from("\0\0\0\x18ftypheic"), Buffer.alloc(64, 7)])],
      ["huge.png", "image/png", forgedHugePng()],
    ];
    const { page, context, consoleLines, pageErrors } = await intakePage();
    const files = [...bad, ["good.jpg", "image/jpeg", plain] as [string, string, Buffer]].map(
      ([name, type, bytes]) => ({ name, type, bytes: bytes.toString("base64") }),
    );
    const outcomes = await page.evaluate(async (files) => {
      const { photo, store: stores, faces, fakes } = window.intake;
      const alerts: string[] = [];
      const store = stores.createStudioStore(
        fakes.storeServices({
          storage: null,
          load: {
            sha256Hex: async (file) => {
              const digest = await crypto.subtle.digest("SHA-256", await file.arrayBuffer());
              return [...new Uint8Array(digest)]
                .map((b) => b.toString(16).padStart(2, "0"))
                .join("");
            },
            openPdf: async () => {
              throw new Error("no PDF engine in this page");
            },
            extractExifChunk: photo.extractExifChunk,
            scrubPhotoMetadata: photo.scrubPhotoMetadata,
            decodeImageBlob: photo.decodeImageBlob,
            detectFaces: faces.detectFaces,
            alert: (message) => alerts.push(message),
          },
        }),
      );
      const results = [];
      for (const { name, type, bytes } of files) {
        const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
        await store.operations.handleLoadFile(new File([data], name, { type }));
        const state = store.getState();
        results.push({
          name,
          doc: state.doc?.name ?? null,
          busy: state.isProcessing || state.progressText !== "",
          width: state.photoImageElement?.naturalWidth ?? 0,
        });
      }
      return { results, alerts };
    }, files);
    expect(pageErrors).toEqual([]);
    expect(outcomes.alerts).toEqual([]);
    const errors = consoleLines.filter((line) =>
      line.startsWith("error: Failed to load document or photo:"),
    );
    expect(errors).toHaveLength(bad.length);
    expect(outcomes.results.slice(0, -1)).toEqual(
      bad.map(([name]) => ({ name, doc: null, busy: false, width: 0 })),
    );
    expect(outcomes.results.at(-1)).toEqual({
      name: "good.jpg",
      doc: "good.jpg",
      busy: false,
      width: 300,
    });
    await context.close();
  });
});

describe("the load sequence with the real intake in Chromium", () => {
  it("opens a printed PDF with its detections, refuses a locked one with the protected-file alert, then a photo", async () => {
    const printer = await browser.newPage();
    await printer.setContent("<p style='font: 14px sans-serif'>Social Security: 372-51-8406</p>");
    writeFileSync(join(dir, "printed.pdf"), await printer.pdf({ format: "Letter" }));
    await printer.close();
    tool("qpdf", "--encrypt", "user", "owner", "256", "--", "printed.pdf", "locked.pdf");
    const files = [
      ["Statement.PDF", "", fixture("printed.pdf")],
      ["locked.pdf", "application/pdf", fixture("locked.pdf")],
      ["turned.jpg", "image/jpeg", fixture("turned.jpg")],
    ];
    const { page, context, consoleLines, pageErrors, foreignRequests } = await intakePage();
    const outcome = await page.evaluate(async (files) => {
      const { store: stores, services, fakes } = window.intake;
      const alerts: string[] = [];
      const store = stores.createStudioStore(
        fakes.storeServices({
          storage: null,
          load: { ...services.loadServices, alert: (message) => alerts.push(message) },
        }),
      );
      const seen = [];
      for (const [name, type, bytes] of files) {
        const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
        await store.operations.handleLoadFile(new File([data], name, { type }));
        const state = store.getState();
        seen.push({
          doc: state.doc && {
            type: state.doc.type,
            pages: state.doc.totalPages,
            gps: state.doc.gpsDetected ?? null,
          },
          boxes: state.boxes.map((box) => box.type),
          open: state.openDocuments.length,
          sha: state.doc?.originalSha256.length ?? 0,
        });
        if (state.doc) store.operations.resetStudio();
      }
      return { seen, alerts };
    }, files);
    expect(outcome.seen).toEqual([
      { doc: { type: "pdf", pages: 1, gps: null }, boxes: ["ssn"], open: 1, sha: 64 },
      { doc: null, boxes: [], open: 0, sha: 0 },
      { doc: { type: "image", pages: 1, gps: true }, boxes: [], open: 0, sha: 64 },
    ]);
    expect(outcome.alerts).toEqual([
      "This PDF is password-protected. Please remove the password and try again.",
    ]);
    expect(
      consoleLines.filter((line) => line.startsWith("error: Failed to load document or photo:")),
    ).toEqual(["error: Failed to load document or photo: PasswordException: No password given"]);
    expect(pageErrors).toEqual([]);
    expect(foreignRequests).toEqual([]);
    await context.close();
  });
});
