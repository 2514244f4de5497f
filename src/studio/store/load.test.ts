import { afterEach, describe, expect, it, vi } from "vitest";
import { exifSegment, jpeg } from "../../intake/photo/fixtures/jpegBytes";
import {
  LOAD_PROGRESS,
  PDF_LOCKED_ALERT,
  type LoadFailure,
  type LoadServices,
} from "../../intake/loadSequence";
import type { PdfDocument, PdfPage } from "../../intake/types";
import { XfaFormError } from "../../intake/pdfjs";
import { fakePdf, makeBox, storeServices } from "./fakes.testing";
import { createStudioStore } from "./studioStore";

const JPEG = jpeg([exifSegment({ entries: [[274, 3, 1, 6]] })]);
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);

function file(name: string, bytes: Uint8Array | string = JPEG, type = "image/jpeg"): File {
  return new File([bytes as BlobPart], name, { type });
}

const decoded = { naturalWidth: 960, naturalHeight: 720 } as HTMLImageElement;

function page(pageNumber: number, boxIds: string[]): PdfPage {
  return {
    pageNumber,
    width: 612,
    height: 792,
    textItems: [],
    detectedBoxes: boxIds.map((id) => makeBox(id, { page: pageNumber })),
    renderPage: async () => ({}) as HTMLCanvasElement,
  };
}

function setup(overrides: Partial<LoadServices> = {}) {
  const log: string[] = [];
  const clean = new Blob(["clean"], { type: "image/jpeg" });
  const services: LoadServices = {
    sha256Hex: vi.fn(async () => "ab".repeat(32)),
    openPdf: vi.fn(async () => ({
      ...fakePdf("pdf", log, [page(1, ["p1"]), page(2, []), page(3, ["p3a", "p3b"])]),
      numPages: 3,
    })),
    extractExifChunk: vi.fn(() => new Uint8Array([0xff, 0xe1, 0, 2])),
    scrubPhotoMetadata: vi.fn(async () => ({ cleanBlob: clean, hasGpsData: true })),
    decodeImageBlob: vi.fn(async () => decoded),
    detectFaces: vi.fn(async () => [makeBox("face-0-1", { category: "faces", type: "face" })]),
    alert: vi.fn(),
    ...overrides,
  };
  const revoked: string[] = [];
  const store = createStudioStore(
    storeServices({ load: services, storage: null, revokeObjectURL: (url) => revoked.push(url) }),
  );
  const progress: string[] = [];
  store.subscribe(() => {
    const text = store.getState().progressText;
    if (progress.at(-1) !== text) progress.push(text);
  });
  return { store, services, progress, revoked, log, clean };
}

afterEach(() => vi.restoreAllMocks());

describe("opening a photo", () => {
  it("shows the progress texts in order and ends open, unscanned fields cleared", async () => {
    const { store, progress, clean } = setup();
    const chosen = file("holiday.jpg");
    await store.operations.handleLoadFile(chosen);
    expect(progress).toEqual([
      LOAD_PROGRESS.start,
      LOAD_PROGRESS.scrub,
      LOAD_PROGRESS.decode,
      LOAD_PROGRESS.faces,
      "",
    ]);
    const state = store.getState();
    expect(state.doc).toEqual({
      type: "image",
      file: chosen,
      name: "holiday.jpg",
      sizeBytes: chosen.size,
      totalPages: 1,
      originalSha256: "ab".repeat(32),
      exifStripped: true,
      gpsDetected: true,
    });
    expect(state).toMatchObject({
      photoBlob: clean,
      photoImageElement: decoded,
      cleanPhoto: decoded,
    });
    expect(state.keptExifChunk).toEqual(new Uint8Array([0xff, 0xe1, 0, 2]));
    expect(state.boxes.map((b) => b.id)).toEqual(["face-0-1"]);
    expect(state).toMatchObject({
      currentPage: 1,
      isProcessing: false,
      selectedBoxId: null,
      isBurned: false,
    });
  });

  it("decodes the chosen file when the clean one fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const decodeImageBlob = vi
      .fn()
      .mockRejectedValueOnce(new Error("bad"))
      .mockResolvedValueOnce(decoded);
    const { store } = setup({ decodeImageBlob });
    const chosen = file("a.png", PNG, "image/png");
    await store.operations.handleLoadFile(chosen);
    expect(decodeImageBlob).toHaveBeenLastCalledWith(chosen);
    expect(warn).toHaveBeenCalledWith(
      "Clean blob decode warning, falling back to original file:",
      expect.any(Error),
    );
    expect(store.getState().doc?.type).toBe("image");
  });

  it("goes on with the chosen file when the scrub fails, and opens without boxes when faces fail", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { store } = setup({
      scrubPhotoMetadata: vi.fn().mockRejectedValue(new Error("scrub")),
      detectFaces: vi.fn().mockRejectedValue(new Error("faces")),
    });
    const chosen = file("b.jpg");
    await store.operations.handleLoadFile(chosen);
    expect(warn).toHaveBeenCalledWith(
      "Metadata scrub warning, using direct file:",
      expect.any(Error),
    );
    expect(warn).toHaveBeenCalledWith("Face detector warning:", expect.any(Error));
    expect(store.getState()).toMatchObject({ photoBlob: chosen, boxes: [] });
    expect(store.getState().doc?.gpsDetected).toBe(false);
  });
});

describe("the built-in samples", () => {
  it("the statement gets its four fixed boxes by exact name", async () => {
    const { store, services } = setup();
    await store.operations.handleLoadFile(
      file("Confidential_Sample_Statement.png", PNG, "image/png"),
    );
    const boxes = store.getState().boxes;
    expect(services.detectFaces).not.toHaveBeenCalled();
    expect(
      boxes.map((b) => [b.id, b.refCode, b.category, b.type, b.style, b.active, b.page]),
    ).toEqual([
      ["sample-ssn", "SSN-01", "identity", "ssn", "blackout", true, 1],
      ["sample-email", "EML-01", "contact", "email", "blackout", true, 1],
      ["sample-iban", "IBAN-01", "financial", "iban", "blackout", true, 1],
      ["sample-card", "CC-01", "financial", "credit-card", "blackout", true, 1],
    ]);
    expect(boxes[0].bbox).toEqual({
      x: (200 / 680) * 100,
      y: (188 / 900) * 100,
      w: (160 / 680) * 100,
      h: (22 / 900) * 100,
    });
    expect(boxes[3].valuePreview).toBe("4716-2093-5581-7742");
  });

  it("the photo gets its blurred face box whatever the active style", async () => {
    const { store } = setup();
    store.operations.setActiveStyle("whiteout");
    await store.operations.handleLoadFile(file("Camera_Family_Photo.jpg"));
    expect(store.getState().boxes).toEqual([
      {
        id: "sample-face",
        refCode: "FACE-01",
        category: "faces",
        type: "face",
        label: "Detected Face",
        valuePreview: "Face (Camera Photo)",
        bbox: {
          x: (370 / 960) * 100,
          y: (170 / 720) * 100,
          w: (220 / 960) * 100,
          h: (220 / 720) * 100,
        },
        active: true,
        page: 1,
        style: "blur",
      },
    ]);
  });

  it("names are case-sensitive", async () => {
    const { store, services } = setup();
    await store.operations.handleLoadFile(file("camera_family_photo.jpg"));
    expect(services.detectFaces).toHaveBeenCalledWith(decoded, "blackout");
  });
});

describe("opening a PDF", () => {
  it.each([
    ["REPORT.PDF", ""],
    ["scan", "application/pdf"],
  ])("%s typed %j is a PDF; boxes page by page", async (name, type) => {
    const { store, services } = setup();
    store.operations.setActiveStyle("mosaic");
    await store.operations.handleLoadFile(file(name, "%PDF-1.7", type));
    expect(services.openPdf).toHaveBeenCalledWith(expect.any(File), "mosaic", expect.anything());
    const state = store.getState();
    expect(state.boxes.map((b) => b.id)).toEqual(["p1", "p3a", "p3b"]);
    expect(state.doc).toMatchObject({ type: "pdf", totalPages: 3, name });
    expect(state.openDocuments).toEqual([state.engineDocument]);
    expect(state.pdfPages).toBe(state.engineDocument?.pages);
  });

  it.each<[string, Error, LoadFailure, string]>([
    ["the native engine's code", new Error("PDF_LOCKED"), "locked", "Error: PDF_LOCKED"],
    [
      "pdf.js's password exception",
      Object.assign(new Error("No password given"), { name: "PasswordException" }),
      "locked",
      "PasswordException: No password given",
    ],
    [
      "a dynamic XFA form",
      new XfaFormError(),
      "xfa",
      `XfaFormError: ${new XfaFormError().message}`,
    ],
    [
      "a message that only mentions passwords",
      new Error("PasswordException"),
      "unreadable",
      "Error: PasswordException",
    ],
    [
      "a damaged file",
      Object.assign(new Error("Invalid PDF structure."), { name: "InvalidPDFException" }),
      "unreadable",
      "InvalidPDFException: Invalid PDF structure.",
    ],
  ])("a PDF that fails with %s is told apart", async (_case, thrown, failure, logged) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { store, services } = setup({ openPdf: vi.fn().mockRejectedValue(thrown) });
    await store.operations.handleLoadFile(file("a.pdf", "%PDF", "application/pdf"));
    // The console names the class and the message, whatever the error's stack starts with.
    expect(error).toHaveBeenCalledWith("Failed to load document or photo:", logged);
    expect(store.getState().loadFailure).toBe(failure);
    if (failure === "locked") expect(services.alert).toHaveBeenCalledWith(PDF_LOCKED_ALERT);
    else expect(services.alert).not.toHaveBeenCalled();
    expect(store.getState()).toMatchObject({ doc: null, isProcessing: false, progressText: "" });

    // The next load starts without the old failure and, when it succeeds, ends without one.
    services.openPdf = vi.fn(async () => fakePdf("next", [], [page(1, [])]));
    const next = store.operations.handleLoadFile(file("b.pdf", "%PDF", "application/pdf"));
    expect(store.getState().loadFailure).toBeNull();
    await next;
    expect(store.getState()).toMatchObject({ loadFailure: null, doc: { name: "b.pdf" } });
  });
});

describe("the digest of a PDF", () => {
  it("runs beside the open, and the document waits for it", async () => {
    let release: (hash: string) => void = () => {};
    const sha256Hex = vi.fn(() => new Promise<string>((resolve) => (release = resolve)));
    const { store, services } = setup({ sha256Hex });
    const loading = store.operations.handleLoadFile(file("a.pdf", "%PDF", "application/pdf"));
    await vi.waitFor(() => expect(services.openPdf).toHaveBeenCalledTimes(1));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(store.getState()).toMatchObject({ doc: null, isProcessing: true });
    release("12".repeat(32));
    await loading;
    expect(store.getState().doc).toMatchObject({ type: "pdf", originalSha256: "12".repeat(32) });
  });

  it("that fails closes the document already opened and opens nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const failure = new Error("NotReadableError");
    const { store, log } = setup({ sha256Hex: vi.fn().mockRejectedValue(failure) });
    await store.operations.handleLoadFile(file("a.pdf", "%PDF", "application/pdf"));
    expect(error).toHaveBeenCalledWith(
      "Failed to load document or photo:",
      "Error: NotReadableError",
    );
    expect(log).toEqual(["close pdf"]);
    expect(store.getState()).toMatchObject({
      doc: null,
      openDocuments: [],
      engineDocument: null,
      isProcessing: false,
    });
  });
});

describe("bad input", () => {
  const notDecodable = () =>
    vi.fn().mockRejectedValue(new Error("Failed to decode image: [object Event]"));
  it.each([
    ["zero bytes", file("empty.jpg", new Uint8Array(0)), {}],
    ["a text file", file("notes.txt", "hello", "text/plain"), {}],
    ["a GIF", file("a.gif", "GIF89a\x01\x00\x01\x00", "image/gif"), {}],
    ["an SVG", file("a.svg", '<svg xmlns="http://www.w3.org/2000/svg"/>', "image/svg+xml"), {}],
    [
      "a corrupt JPEG",
      file("c.jpg", new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 4, 1])),
      { decodeImageBlob: notDecodable() },
    ],
    [
      "an unreadable HEIC",
      file("d.heic", new Uint8Array([0, 0, 0, 0x18]), ""),
      { decodeImageBlob: notDecodable() },
    ],
    [
      "a forged huge PNG",
      file("e.png", PNG, "image/png"),
      { decodeImageBlob: vi.fn().mockRejectedValue(new Error("too large")) },
    ],
  ])(
    "%s ends with the console error, no document, and the next file loads",
    async (_name, bad, overrides) => {
      const error = vi.spyOn(console, "error").mockImplementation(() => {});
      vi.spyOn(console, "warn").mockImplementation(() => {});
      const { store, services } = setup(overrides);
      await store.operations.handleLoadFile(bad);
      expect(error).toHaveBeenCalledWith(
        "Failed to load document or photo:",
        expect.stringMatching(/^Error: ./),
      );
      expect(services.alert).not.toHaveBeenCalled();
      expect(store.getState().loadFailure).toBe("unreadable");
      expect(store.getState()).toMatchObject({
        doc: null,
        isProcessing: false,
        progressText: "",
        photoImageElement: null,
      });
      expect(store.getState().openDocuments).toEqual([]);
      services.decodeImageBlob = vi.fn(async () => decoded);
      await store.operations.handleLoadFile(file("good.jpg"));
      expect(store.getState().doc?.name).toBe("good.jpg");
    },
  );
});

describe("the store around a load", () => {
  it("empties undo and redo and revokes the burned photo when a load starts", async () => {
    const { store, revoked } = setup();
    store.setState({ ...store.getState(), boxes: [makeBox("old")], burnedPhotoUrl: "blob:old" });
    store.operations.toggleBoxActive("old");
    store.operations.toggleBoxActive("old");
    store.operations.undo();
    expect([store.getState().undoStack.length, store.getState().redoStack.length]).toEqual([1, 1]);
    await store.operations.handleLoadFile(file("new.jpg"));
    expect(store.getState()).toMatchObject({ undoStack: [], redoStack: [], burnedPhotoUrl: null });
    expect(revoked).toEqual(["blob:old"]);
    store.operations.undo();
    expect(store.getState().boxes.map((b) => b.id)).toEqual(["face-0-1"]);
  });

  it("refuses a load that starts while another runs", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    let release: (hash: string) => void = () => {};
    const sha256Hex = vi
      .fn(async () => "ef".repeat(32))
      .mockImplementationOnce(() => new Promise<string>((resolve) => (release = resolve)));
    const { store, services } = setup({ sha256Hex });
    const first = store.operations.handleLoadFile(file("first.jpg"));
    await store.operations.handleLoadFile(file("second.jpg"));
    expect(warn).toHaveBeenCalledWith("A document is already loading; ignored:", "second.jpg");
    release("cd".repeat(32));
    await first;
    expect(sha256Hex).toHaveBeenCalledTimes(1);
    expect(services.scrubPhotoMetadata).toHaveBeenCalledTimes(1);
    expect(store.getState().doc?.originalSha256).toBe("cd".repeat(32));
    expect(store.getState().doc?.name).toBe("first.jpg");
    await store.operations.handleLoadFile(file("third.jpg"));
    expect(store.getState().doc?.name).toBe("third.jpg");
  });

  it("a photo load closes the PDF handles held before", async () => {
    const { store, log } = setup();
    await store.operations.handleLoadFile(file("a.pdf", "%PDF", "application/pdf"));
    await store.operations.handleLoadFile(file("b.jpg"));
    expect(log).toEqual(["close pdf"]);
    expect(store.getState()).toMatchObject({
      openDocuments: [],
      engineDocument: null,
      pdfPages: [],
    });
  });
});

describe("cancelling a load", () => {
  const pdfFile = () => file("stuck.pdf", "%PDF", "application/pdf");

  it("an open stuck in the engine ends at once; nothing is logged and the next file opens", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: AbortSignal[] = [];
    const { store, services, log } = setup({
      openPdf: vi.fn().mockImplementationOnce((_file, _style, options) => {
        seen.push(options.signal);
        options.onPage(1, 1);
        return new Promise(() => {});
      }),
    });
    const first = store.operations.handleLoadFile(pdfFile());
    await vi.waitFor(() => expect(store.getState().progressText).toBe(LOAD_PROGRESS.page(1, 1)));
    store.operations.cancelLoad();
    expect(store.getState()).toMatchObject({ isProcessing: false, progressText: "", doc: null });
    expect(seen[0].aborted).toBe(true);
    await expect(first).resolves.toBe("cancelled");
    expect(error).not.toHaveBeenCalled();

    services.openPdf = vi.fn(async () => fakePdf("good", log, [page(1, ["g1"])]));
    await expect(store.operations.handleLoadFile(file("good.pdf", "%PDF"))).resolves.toBe("opened");
    expect(store.getState().doc?.name).toBe("good.pdf");
    expect(store.getState().boxes.map((b) => b.id)).toEqual(["g1"]);
  });

  it("a document an engine opens after the cancel is closed and never shown", async () => {
    let finish: () => void = () => {};
    const log: string[] = [];
    const late = fakePdf("late", log, [page(1, ["x"])]);
    const slow = setup({
      openPdf: vi.fn(() => new Promise<PdfDocument>((resolve) => (finish = () => resolve(late)))),
    });
    const loading = slow.store.operations.handleLoadFile(pdfFile());
    await vi.waitFor(() => expect(slow.services.openPdf).toHaveBeenCalled());
    slow.store.operations.cancelLoad();
    finish();
    await expect(loading).resolves.toBe("cancelled");
    await vi.waitFor(() => expect(log).toEqual(["close late"]));
    expect(slow.store.getState()).toMatchObject({ doc: null, engineDocument: null, boxes: [] });
    expect(slow.store.getState().openDocuments).toEqual([]);
  });

  it("a photo decoding that ends after the cancel is dropped (HEIC conversion cannot stop)", async () => {
    let finish: () => void = () => {};
    const slow = setup({
      decodeImageBlob: vi
        .fn(async () => decoded)
        .mockImplementationOnce(() => new Promise((resolve) => (finish = () => resolve(decoded)))),
    });
    const loading = slow.store.operations.handleLoadFile(file("IMG_1.heic", JPEG, "image/heic"));
    await vi.waitFor(() => expect(slow.services.decodeImageBlob).toHaveBeenCalled());
    slow.store.operations.cancelLoad();
    expect(slow.store.getState().isProcessing).toBe(false);
    // Another file may already be loading when the old conversion ends; it must not be disturbed.
    const next = slow.store.operations.handleLoadFile(file("next.jpg"));
    finish();
    await expect(loading).resolves.toBe("cancelled");
    await next;
    expect(slow.services.detectFaces).toHaveBeenCalledTimes(1);
    expect(slow.store.getState().doc?.name).toBe("next.jpg");
  });

  it("tells how each load ended", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { store } = setup();
    await expect(store.operations.handleLoadFile(file("a.jpg"))).resolves.toBe("opened");
    const bad = setup({ decodeImageBlob: vi.fn().mockRejectedValue(new Error("bad")) });
    await expect(bad.store.operations.handleLoadFile(file("b.jpg"))).resolves.toBe("failed");
    const first = store.operations.handleLoadFile(file("c.jpg"));
    await expect(store.operations.handleLoadFile(file("d.jpg"))).resolves.toBe("busy");
    await first;
  });

  it("a long PDF reports the page it is reading", async () => {
    const { store, progress, log } = setup({
      openPdf: vi.fn(async (_file, _style, options) => {
        for (let n = 1; n <= 3; n++) options?.onPage?.(n, 3);
        return fakePdf("three", log, [page(1, []), page(2, []), page(3, [])]);
      }),
    });
    await store.operations.handleLoadFile(file("long.pdf", "%PDF", "application/pdf"));
    expect(progress).toEqual([
      LOAD_PROGRESS.start,
      LOAD_PROGRESS.page(1, 3),
      LOAD_PROGRESS.page(2, 3),
      LOAD_PROGRESS.page(3, 3),
      "",
    ]);
  });
});
