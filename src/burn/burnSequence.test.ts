import { afterEach, describe, expect, it, vi } from "vitest";
import type { RedactionBox } from "../model/records";
import { customBox } from "../model/records.testing";
import type { PdfDocument } from "../intake/types";
import {
  createBurnSession,
  pageProgress,
  photoEncoding,
  type BurnCommit,
  type BurnDependencies,
  type BurnSnapshot,
} from "./burnSequence";
import { createPageEncoderPool } from "./pageEncoderPool";
import type { BurnOptions } from "../model/burnRecords";

function box(fields: Partial<RedactionBox> = {}): RedactionBox {
  return customBox({
    label: "Zone",
    bbox: { x: 1, y: 1, w: 10, h: 10 },
    style: "blackout",
    ...fields,
  });
}

function fakePdfDocument(name: string): PdfDocument & { closed: number } {
  const doc = {
    numPages: 1,
    pages: [],
    engine: "pdfjs" as const,
    closed: 0,
    name,
    close: () => {
      doc.closed += 1;
    },
  };
  return doc;
}

const image = (label: string) => ({ label }) as unknown as HTMLImageElement;

/** A stand-in for the store: holds the snapshot fields and applies commits as the store does. */
function fakeStudio(initial: Partial<BurnSnapshot>) {
  const state: BurnSnapshot & { isProcessing: boolean; progress: string[]; commits: BurnCommit[] } =
    {
      doc: null,
      boxes: [],
      activeStyle: "blackout",
      stripExifGps: true,
      engineDocument: null,
      cleanPhoto: null,
      photoOnDisplay: null,
      keptExifChunk: null,
      burnedDocument: null,
      burnedPhotoUrl: null,
      sanitizedResult: null,
      isProcessing: false,
      progress: [],
      commits: [],
      ...initial,
    };
  return {
    state,
    read: () => ({ ...state }),
    setProgress(isProcessing: boolean, text: string) {
      state.isProcessing = isProcessing;
      state.progress.push(text);
    },
    commit(commit: BurnCommit) {
      state.commits.push(commit);
      state.sanitizedResult = commit.result;
      if (commit.kind === "pdf") state.burnedDocument = commit.burnedDocument;
      else {
        state.burnedPhotoUrl = commit.photoUrl;
        state.photoOnDisplay = commit.photo;
      }
    },
  };
}

const pdfDoc = {
  type: "pdf" as const,
  name: "report.pdf",
  totalPages: 1,
  originalSha256: "0".repeat(64),
};
const photoDoc = {
  type: "image" as const,
  name: "holiday.jpg",
  totalPages: 1,
  originalSha256: "1".repeat(64),
};

function setup(initial: Partial<BurnSnapshot>, overrides: Partial<BurnDependencies> = {}) {
  const studio = fakeStudio(initial);
  const revoked: string[] = [];
  let urlCount = 0;
  const opened: (PdfDocument & { closed: number })[] = [];
  let clock = 1_000;
  const deps: BurnDependencies = {
    studio,
    openPdf: vi.fn(async () => {
      const doc = fakePdfDocument(`burned-${opened.length + 1}`);
      opened.push(doc);
      return doc;
    }),
    digest: vi.fn(async () => "f".repeat(64)),
    sanitizeExifChunk: vi.fn((chunk: Uint8Array) => new Uint8Array([...chunk, 0x5a])),
    injectExifChunk: vi.fn(async (jpeg: Blob, chunk: Uint8Array) => {
      const bytes = new Uint8Array(await jpeg.arrayBuffer());
      return new Blob([bytes.slice(0, 2), chunk as BlobPart, bytes.slice(2)], {
        type: "image/jpeg",
      });
    }),
    burnPdf: vi.fn(async (_doc, _boxes, onProgress) => {
      onProgress?.(1, 1);
      return new Blob(["%PDF-burned"], { type: "application/pdf" });
    }),
    reachInk: vi.fn((boxes) => boxes),
    pageEncoders: createPageEncoderPool(),
    burnImage: vi.fn(
      async (_photo, _boxes, type = "image/png") =>
        new Blob([new Uint8Array([0xff, 0xd8, 1, 2])], { type }),
    ),
    decodeImage: vi.fn(async (url: string) => image(url)),
    createObjectUrl: () => `blob:${++urlCount}`,
    revokeObjectUrl: (url) => revoked.push(url),
    now: () => new Date((clock += 5)),
    ...overrides,
  };
  const session = createBurnSession(deps);
  // The result of a burn that was installed, or null, as the store's `burnRedactions` gives it.
  const burn = (options: BurnOptions = {}) =>
    session.burn(options).then((outcome) => (outcome.status === "burned" ? outcome.result : null));
  return { studio, deps, revoked, opened, burn };
}

afterEach(() => vi.restoreAllMocks());

describe("burn sequence", () => {
  it("returns null and touches nothing without an open document", async () => {
    const { burn, studio } = setup({});
    expect(await burn()).toBeNull();
    expect(studio.state.progress).toEqual([]);
  });

  it("burns a PDF, shows the re-opened output and records the result", async () => {
    const engine = fakePdfDocument("engine");
    const boxes = [box(), box({ id: "off", active: false })];
    const { burn, studio, deps, opened } = setup({
      doc: pdfDoc,
      engineDocument: engine,
      boxes,
      activeStyle: "mosaic",
    });
    const result = await burn({ firmName: "Acme" });
    expect(result).toMatchObject({
      downloadUrl: "blob:1",
      filename: "sanitized_report.pdf",
      redactedSha256: "f".repeat(64),
      originalSha256: "0".repeat(64),
      totalBoxesApplied: 1,
      durationMs: 5,
    });
    expect(vi.mocked(deps.burnPdf).mock.calls[0][1]).toEqual([boxes[0]]);
    expect(vi.mocked(deps.burnPdf).mock.calls[0][3].reachInk).toBe(deps.reachInk);
    expect(vi.mocked(deps.burnPdf).mock.calls[0][3].pageEncoders).toBe(deps.pageEncoders);
    const [file, style] = vi.mocked(deps.openPdf).mock.calls[0];
    expect((file as File).name).toBe("sanitized_report.pdf");
    expect((file as File).type).toBe("application/pdf");
    expect(style).toBe("mosaic");
    expect(studio.state.commits).toHaveLength(1);
    expect(studio.state.commits[0]).toMatchObject({
      kind: "pdf",
      burnedDocument: opened[0],
      previous: null,
    });
    expect(studio.state.progress).toEqual([
      "",
      "Destructively burning PDF vector streams & scrub metadata...",
      "Purging glyph vectors on page 1 of 1...",
      "",
    ]);
    expect(studio.state.isProcessing).toBe(false);
    const certificate = JSON.parse(result!.certificateJson);
    expect(certificate.document.sanitized_sha256).toBe("f".repeat(64));
    expect(certificate.certified_by).toBe("Acme");
    expect(engine.closed).toBe(0);
  });

  it("records the pages the writer could not draw whole, in page order, and none for a photo", async () => {
    const { burn } = setup(
      { doc: pdfDoc, engineDocument: fakePdfDocument("engine") },
      {
        burnPdf: vi.fn(async (_doc, _boxes, _progress, options) => {
          options?.onUndrawn?.(3, ["image", "font"]);
          options?.onUndrawn?.(1, ["shading"]);
          return new Blob(["%PDF-burned"], { type: "application/pdf" });
        }),
      },
    );
    expect((await burn())!.undrawnPages).toEqual([
      { page: 1, parts: ["shading"] },
      { page: 3, parts: ["image", "font"] },
    ]);
    const photo = setup({ doc: photoDoc, photoOnDisplay: image("display") });
    expect((await photo.burn())!.undrawnPages).toEqual([]);
  });

  it("closes the first burned document and revokes its URL on the second burn", async () => {
    const { burn, studio, opened, revoked } = setup({
      doc: pdfDoc,
      engineDocument: fakePdfDocument("engine"),
    });
    const first = await burn();
    const second = await burn();
    expect(second).not.toBeNull();
    expect(opened[0].closed).toBe(1);
    expect(opened[1].closed).toBe(0);
    expect(revoked).toEqual([first!.downloadUrl]);
    expect(studio.state.commits[1]).toMatchObject({
      previous: opened[0],
      burnedDocument: opened[1],
    });
  });

  it("logs a failure, keeps the previous result and clears the busy state", async () => {
    const { burn, studio, deps, opened, revoked } = setup({
      doc: pdfDoc,
      engineDocument: fakePdfDocument("engine"),
    });
    const first = await burn();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.mocked(deps.digest).mockRejectedValueOnce(new Error("digest broke"));
    expect(await burn()).toBeNull();
    expect(error).toHaveBeenCalledWith("Burn execution error:", expect.any(Error));
    expect(studio.state.sanitizedResult).toBe(first);
    expect(studio.state.burnedDocument).toBe(opened[0]);
    expect(opened[0].closed).toBe(0);
    expect(opened[1].closed).toBe(1); // the half-made burn's document is not left open
    expect(revoked).toEqual([]);
    expect(studio.state.isProcessing).toBe(false);
    expect(studio.state.progress.at(-1)).toBe("");
  });

  it("fails a PDF without an engine document as an unsupported state", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { burn } = setup({ doc: pdfDoc });
    expect(await burn()).toBeNull();
    expect(String(error.mock.calls[0][1])).toContain("Unsupported document state");
  });

  it("discards a burn during which the boxes were edited or the document replaced", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    for (const change of [
      (s: BurnSnapshot) => (s.boxes = [...s.boxes]),
      (s: BurnSnapshot) => (s.doc = { ...pdfDoc }),
      (s: BurnSnapshot) => (s.doc = null),
      (s: BurnSnapshot) => (s.stripExifGps = false),
    ]) {
      let release!: () => void;
      const gate = new Promise<void>((resolve) => (release = resolve));
      const { burn, studio, opened, revoked } = setup(
        { doc: pdfDoc, engineDocument: fakePdfDocument("engine"), boxes: [box()] },
        { digest: async () => (await gate, "e".repeat(64)) },
      );
      const pending = burn();
      await Promise.resolve();
      change(studio.state);
      release();
      expect(await pending).toBeNull();
      expect(studio.state.commits).toEqual([]);
      expect(opened[0].closed).toBe(1);
      expect(revoked).toEqual(["blob:1"]);
      expect(studio.state.isProcessing).toBe(false);
    }
  });

  it("starts no second burn while one runs", async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const { burn, deps } = setup(
      { doc: pdfDoc, engineDocument: fakePdfDocument("engine") },
      { digest: async () => (await gate, "e".repeat(64)) },
    );
    const first = burn();
    const second = burn();
    release();
    expect(await second).toBe(await first);
    expect(deps.burnPdf).toHaveBeenCalledTimes(1);
    await burn();
    expect(deps.burnPdf).toHaveBeenCalledTimes(2);
  });

  it.each([
    { strip: true, chunk: true, type: "image/png" },
    { strip: true, chunk: false, type: "image/png" },
    { strip: false, chunk: true, type: "image/jpeg" },
    { strip: false, chunk: false, type: "image/png" },
  ])(
    "encodes a photo with strip $strip and kept chunk $chunk as $type",
    ({ strip, chunk, type }) => {
      expect(photoEncoding(strip, chunk ? new Uint8Array([0xff, 0xe1]) : null)).toBe(type);
    },
  );

  it("burns a photo from the clean copy and writes back only the sanitised segment", async () => {
    const kept = new Uint8Array([0xff, 0xe1, 0, 4, 9, 9]);
    const clean = image("clean");
    const { burn, studio, deps, revoked } = setup({
      doc: photoDoc,
      cleanPhoto: clean,
      photoOnDisplay: image("display"),
      keptExifChunk: kept,
      stripExifGps: false,
      burnedPhotoUrl: "blob:old-photo",
    });
    const result = await burn();
    expect(vi.mocked(deps.burnImage).mock.calls[0][0]).toBe(clean);
    expect(vi.mocked(deps.burnImage).mock.calls[0][2]).toBe("image/jpeg");
    expect(deps.sanitizeExifChunk).toHaveBeenCalledWith(kept);
    const bytes = new Uint8Array(await result!.blob.arrayBuffer());
    expect([...bytes]).toEqual([0xff, 0xd8, 0xff, 0xe1, 0, 4, 9, 9, 0x5a, 1, 2]);
    expect(result!.blob.type).toBe("image/jpeg");
    expect(result!.filename).toBe("sanitized_holiday.jpg");
    expect(JSON.parse(result!.certificateJson).redaction_metrics).toMatchObject({
      metadata_scrubbed: false,
      exif_gps_erased: false,
    });
    expect(studio.state.progress[1]).toBe(
      "Overwriting image pixels & preserving camera metadata...",
    );
    expect(revoked).toEqual(["blob:old-photo"]);
    expect(studio.state.commits[0]).toMatchObject({ kind: "photo", photoUrl: "blob:1" });
  });

  it("writes a PNG with no segment when the kept one cannot be made safe", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { burn, deps } = setup(
      {
        doc: { ...photoDoc, name: "IMG_0042.heic" },
        photoOnDisplay: image("display"),
        keptExifChunk: new Uint8Array([0xff, 0xe1]),
        stripExifGps: false,
      },
      { sanitizeExifChunk: () => null },
    );
    const result = await burn();
    expect(deps.injectExifChunk).not.toHaveBeenCalled();
    expect(vi.mocked(deps.burnImage).mock.calls[0][2]).toBe("image/png");
    expect(result!.filename).toBe("sanitized_IMG_0042.png");
    expect(JSON.parse(result!.certificateJson).redaction_metrics.metadata_scrubbed).toBe(true);
    expect(warn).toHaveBeenCalled();
  });

  it("fails the burn and releases its URL when the burned photo cannot be decoded", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { burn, studio, revoked } = setup(
      { doc: photoDoc, photoOnDisplay: image("display"), burnedPhotoUrl: "blob:old" },
      { decodeImage: async () => Promise.reject(new Error("bad image")) },
    );
    expect(await burn()).toBeNull();
    expect(revoked).toEqual(["blob:1"]);
    expect(studio.state.burnedPhotoUrl).toBe("blob:old");
  });
});

describe("how a burn ends", () => {
  it("tells a burn dropped for edited boxes from one whose document went away", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    for (const [change, status] of [
      [(s: BurnSnapshot) => (s.boxes = [...s.boxes]), "stale"],
      [(s: BurnSnapshot) => (s.stripExifGps = false), "stale"],
      [(s: BurnSnapshot) => (s.doc = null), "cancelled"],
    ] as const) {
      let release!: () => void;
      const gate = new Promise<void>((resolve) => (release = resolve));
      const { studio, deps } = setup(
        { doc: pdfDoc, engineDocument: fakePdfDocument("engine"), boxes: [box()] },
        { digest: async () => (await gate, "e".repeat(64)) },
      );
      const session = createBurnSession(deps);
      const pending = session.burn();
      await Promise.resolve();
      change(studio.state);
      release();
      expect(await pending).toEqual({ status });
    }
  });

  it("a cancel ends the busy state at once, stops the writer at the next page and installs nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    let pagesWritten = 0;
    let nextPage!: () => void;
    const { studio, deps, opened } = setup(
      { doc: pdfDoc, engineDocument: fakePdfDocument("engine"), boxes: [box()] },
      {
        burnPdf: vi.fn(async (_doc, _boxes, onProgress) => {
          for (let page = 1; page <= 20; page++) {
            onProgress?.(page, 20);
            await new Promise<void>((resolve) => (nextPage = resolve));
            pagesWritten = page;
          }
          return new Blob(["%PDF"]);
        }),
      },
    );
    const session = createBurnSession(deps);
    const pending = session.burn();
    for (let page = 1; page < 10; page++) {
      await vi.waitFor(() => expect(studio.state.progress.at(-1)).toBe(pageProgress(page, 20)));
      nextPage();
    }
    await vi.waitFor(() => expect(studio.state.progress.at(-1)).toBe(pageProgress(10, 20)));
    expect(session.cancel()).toBe(true);
    expect(studio.state.isProcessing).toBe(false);
    expect(await pending).toEqual({ status: "cancelled" });
    nextPage();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(pagesWritten).toBe(10);
    expect(studio.state.progress.at(-1)).toBe("");
    expect(studio.state.commits).toEqual([]);
    expect(opened).toEqual([]);
    expect(error).not.toHaveBeenCalled();
    expect(session.cancel()).toBe(false);
  });

  it("a burn started after a cancel runs afresh while the cancelled one winds down", async () => {
    let releaseFirst!: () => void;
    const firstGate = new Promise<void>((resolve) => (releaseFirst = resolve));
    let calls = 0;
    const { studio, deps } = setup(
      { doc: pdfDoc, engineDocument: fakePdfDocument("engine"), boxes: [box()] },
      {
        digest: async () => {
          if (++calls === 1) await firstGate;
          return "e".repeat(64);
        },
      },
    );
    const session = createBurnSession(deps);
    const first = session.burn();
    await vi.waitFor(() => expect(calls).toBe(1));
    session.cancel();
    const second = session.burn();
    expect(second).not.toBe(first);
    const outcome = await second;
    expect(outcome.status).toBe("burned");
    releaseFirst();
    expect(await first).toEqual({ status: "cancelled" });
    // The cancelled burn's end must not clear what the new one installed.
    expect(studio.state.commits).toHaveLength(1);
    expect(studio.state.isProcessing).toBe(false);
  });

  it("a failure of work whose source was pulled away by the cancel is not logged", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    let fail!: (error: Error) => void;
    const { deps } = setup(
      { doc: photoDoc, photoOnDisplay: image("shown"), cleanPhoto: image("clean") },
      { burnImage: vi.fn(() => new Promise<Blob>((_resolve, reject) => (fail = reject))) },
    );
    const session = createBurnSession(deps);
    const pending = session.burn();
    await vi.waitFor(() => expect(deps.burnImage).toHaveBeenCalled());
    session.cancel();
    fail(new Error("source closed"));
    expect(await pending).toEqual({ status: "cancelled" });
    expect(error).not.toHaveBeenCalled();
  });
});
