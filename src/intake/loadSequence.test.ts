// The load on its own: what it hands back for each kind of file, with no studio around it.
import { describe, expect, it, vi } from "vitest";
import { BuiltInAssetError } from "./builtInAsset";
import { ImageTooLargeError } from "./canvasLimits";
import { LOAD_PROGRESS, loadFile, type LoadFailure, type LoadServices } from "./loadSequence";
import type { PdfDocument } from "./types";
import { box, ftyp, fullBox, heif, ipma, ispe } from "./photo/fixtures/heifBytes";
import { concat } from "./photo/fixtures/jpegBytes";

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);
const decoded = { naturalWidth: 4, naturalHeight: 3 } as HTMLImageElement;

function services(closed: string[], overrides: Partial<LoadServices> = {}): LoadServices {
  const pdf: PdfDocument = {
    numPages: 1,
    engine: "pdfjs",
    close: () => closed.push("pdf"),
    pages: [
      {
        pageNumber: 1,
        width: 612,
        height: 792,
        textItems: [],
        detectedBoxes: [],
        renderPage: async () => ({}) as HTMLCanvasElement,
      },
    ],
  };
  return {
    sha256Hex: async () => "ab".repeat(32),
    openPdf: async (_file, _style, options) => (options?.onPage?.(1, 1), pdf),
    extractExifChunk: () => null,
    scrubPhotoMetadata: async (file) => ({ cleanBlob: file, hasGpsData: false }),
    decodeImageBlob: async () => decoded,
    detectFaces: async () => [],
    alert: vi.fn(),
    ...overrides,
  };
}

describe("loadFile", () => {
  it("hands back the opened PDF and its digest, reporting each page", async () => {
    const closed: string[] = [];
    const progress: string[] = [];
    const file = new File(["%PDF"], "a.pdf", { type: "application/pdf" });
    const result = await loadFile(file, "blackout", services(closed), {
      onProgress: (text) => progress.push(text),
    });
    expect(result).toMatchObject({
      status: "opened",
      loaded: {
        kind: "pdf",
        boxes: [],
        document: { type: "pdf", originalSha256: "ab".repeat(32) },
      },
    });
    expect(progress).toEqual([LOAD_PROGRESS.page(1, 1)]);
    expect(closed).toEqual([]);
  });

  it("names the PDF's pages whose text could not be read, in page order, and no others", async () => {
    const page = (pageNumber: number, unreadText?: "none" | "garbled" | "hidden") => ({
      pageNumber,
      width: 612,
      height: 792,
      textItems: [],
      detectedBoxes: [],
      renderPage: async () => ({}) as HTMLCanvasElement,
      ...(unreadText && { unreadText }),
    });
    const pdf: PdfDocument = {
      numPages: 4,
      engine: "pdfjs",
      close: () => {},
      pages: [page(1), page(2, "none"), page(3), page(4, "garbled")],
    };
    const file = new File(["%PDF"], "a.pdf", { type: "application/pdf" });
    const opened = await loadFile(file, "blackout", services([], { openPdf: async () => pdf }));
    expect(opened).toMatchObject({
      loaded: {
        document: {
          unreadPages: [
            { page: 2, reason: "none" },
            { page: 4, reason: "garbled" },
          ],
        },
      },
    });
    const read = await loadFile(file, "blackout", services([]));
    expect(read).toMatchObject({ loaded: { kind: "pdf" } });
    expect((read as { loaded: { document: object } }).loaded.document).not.toHaveProperty(
      "unreadPages",
    );
  });

  it("hands back the photo parts: scrubbed file, picture and kept segment", async () => {
    const chunk = new Uint8Array([0xff, 0xe1, 0, 2]);
    const file = new File([PNG], "a.png", { type: "image/png" });
    const result = await loadFile(
      file,
      "blackout",
      services([], { extractExifChunk: () => chunk }),
    );
    expect(result).toMatchObject({
      status: "opened",
      loaded: { kind: "photo", photoBlob: file, image: decoded, exifChunk: chunk, boxes: [] },
    });
  });

  it("says a photo was scaled down only when the picture opened is the scaled one", async () => {
    const scaledDown = { from: { width: 20000, height: 3000 }, to: { width: 16384, height: 2457 } };
    const clean = new Blob([PNG]);
    const scrubbed = {
      scrubPhotoMetadata: async () => ({ cleanBlob: clean, hasGpsData: false, scaledDown }),
    };
    const open = async (overrides: Partial<LoadServices>) => {
      const file = new File([PNG], "wide.png", { type: "image/png" });
      const result = await loadFile(file, "blackout", services([], overrides));
      if (result.status !== "opened") throw new Error(result.status);
      return result.loaded.document;
    };
    expect((await open(scrubbed)).scaledDown).toEqual(scaledDown);
    expect(await open({})).not.toHaveProperty("scaledDown");
    // The clean photo would not decode, so the original is shown, unscaled.
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const cleanFails = vi.fn(async (blob: Blob) => {
      if (blob === clean) throw new Error("broken");
      return decoded;
    });
    expect(await open({ ...scrubbed, decodeImageBlob: cleanFails })).not.toHaveProperty(
      "scaledDown",
    );
    expect(cleanFails).toHaveBeenCalledTimes(2);
  });

  it("closes what a cancelled open produced and hands nothing back", async () => {
    const closed: string[] = [];
    const controller = new AbortController();
    const file = new File(["%PDF"], "a.pdf", { type: "application/pdf" });
    const result = await loadFile(file, "blackout", services(closed), {
      signal: controller.signal,
      onProgress: () => controller.abort(),
    });
    expect(result).toEqual({ status: "cancelled" });
    await vi.waitFor(() => expect(closed).toEqual(["pdf"]));
  });
});

/** A HEIC whose primary item declares 60000 × 60000 pixels, with no picture data. */
function heifDeclaring60000(): Uint8Array {
  const pitm = fullBox("pitm", 0, 0, [0, 1]);
  return heif(pitm, box("iprp", box("ipco", ispe(60000, 60000)), ipma([[1, [1]]])));
}

/** A PNG signature and IHDR chunk declaring the size, with nothing after them. */
function pngDeclaring(width: number, height: number): Uint8Array {
  const head = new Uint8Array(33);
  head.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13], 0);
  head.set([0x49, 0x48, 0x44, 0x52], 12);
  const view = new DataView(head.buffer);
  view.setUint32(16, width);
  view.setUint32(20, height);
  return head;
}

describe("why a load failed", () => {
  const quietly = () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
  };

  // A HEIC whose `meta` box comes after its picture data, past what the header probe reads.
  const metaLast = concat(
    ftyp,
    box("mdat", new Uint8Array(1 << 20)),
    heifDeclaring60000().subarray(ftyp.length),
  );
  it.each<[string, BlobPart, string, { width: number; height: number }]>([
    ["a PNG", pngDeclaring(30000, 30000) as BlobPart, "huge.png", { width: 30000, height: 30000 }],
    ["a HEIC", heifDeclaring60000() as BlobPart, "huge.heic", { width: 60000, height: 60000 }],
    [
      "a HEIC with its meta box last",
      metaLast as BlobPart,
      "last.heic",
      { width: 60000, height: 60000 },
    ],
  ])(
    "%s whose header declares too many pixels is refused by its size before any decode",
    async (_name, bytes, name, size) => {
      quietly();
      const decodeImageBlob = vi.fn(async () => decoded);
      const scrubPhotoMetadata = vi.fn();
      const file = new File([bytes], name, { type: "" });
      const result = await loadFile(
        file,
        "blackout",
        services([], { decodeImageBlob, scrubPhotoMetadata }),
      );
      expect(result).toEqual({ status: "failed", failure: { tooLarge: size } });
      expect(decodeImageBlob).not.toHaveBeenCalled();
      // The HEIC decoder runs inside the scrub.
      expect(scrubPhotoMetadata).not.toHaveBeenCalled();
    },
  );

  it("a photo the decoder finds too large is named by its size, and not decoded twice", async () => {
    quietly();
    const decodeImageBlob = vi.fn(async () => {
      throw new ImageTooLargeError({ width: 20000, height: 15000 });
    });
    // A HEIC whose header holds no size (no `meta` box) shows how large it is only as it decodes.
    const file = new File([new Uint8Array([0, 0, 0, 0x18])], "big.heic", { type: "" });
    const result = await loadFile(file, "blackout", services([], { decodeImageBlob }));
    expect(result).toEqual({
      status: "failed",
      failure: { tooLarge: { width: 20000, height: 15000 } },
    });
    expect(decodeImageBlob).toHaveBeenCalledTimes(1);
  });

  it("a photo within the limit still opens", async () => {
    const file = new File([pngDeclaring(16000, 16000) as BlobPart], "big.png", {
      type: "image/png",
    });
    expect((await loadFile(file, "blackout", services([]))).status).toBe("opened");
  });

  const named = (name: string, message: string) => Object.assign(new Error(message), { name });
  it.each<[string, Error, LoadFailure]>([
    [
      "the PDF library's chunk missing",
      new TypeError(
        "Failed to fetch dynamically imported module: http://127.0.0.1/assets/pdf-x.js",
      ),
      "program",
    ],
    ["the same in WebKit", new TypeError("Importing a module script failed."), "program"],
    ["the PDF library's chunk cut short", new SyntaxError("Unexpected end of input"), "program"],
    [
      "its worker that would not start",
      new BuiltInAssetError("The PDF library's worker", new Error("Setting up fake worker failed")),
      "program",
    ],
    ["a damaged file", named("InvalidPDFException", "Invalid PDF structure."), "unreadable"],
    ["the library tripping over a hostile file", new TypeError("a is undefined"), "unreadable"],
    ["a file that is no PDF at all", new Error("bad XRef entry"), "unreadable"],
  ])("a PDF open that fails with %s", async (_name, thrown, failure) => {
    quietly();
    const openPdf = vi.fn(async () => Promise.reject(thrown));
    const file = new File(["%PDF"], "a.pdf", { type: "application/pdf" });
    const result = await loadFile(file, "blackout", services([], { openPdf }));
    expect(result).toEqual({ status: "failed", failure });
  });
});
