// The load on its own: what it hands back for each kind of file, with no studio around it.
import { describe, expect, it, vi } from "vitest";
import { LOAD_PROGRESS, loadFile, type LoadServices } from "./loadSequence";
import type { PdfDocument } from "./types";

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
