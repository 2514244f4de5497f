// Browser side of the writer tests: burns fixture files with the real writers and hands the
// output bytes back to the test, which inspects them with the command-line tools.
import type { RedactionBox } from "../../src/model/records";
import { createPageEncoderPool } from "../../src/burn/pageEncoderPool";
import { burnPdf, type PageEncoding } from "../../src/burn/pdfWriter";
import { burnImage } from "../../src/burn/photoWriter";
import { boxesReachingInk } from "../../src/detection/inkReach";
import { openTestPdf, pageTextCount } from "./testDocuments";

function fromBase64(text: string): Uint8Array {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

async function toBase64(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

/** Platforms without what the fast path uses, for the fallbacks' sake. */
export type Environment =
  "as is" | "no workers" | "workers that fail to load" | "no stream compressor";

function withEnvironment(environment: Environment): () => void {
  const scope = globalThis as Record<string, unknown>;
  const saved = { Worker: scope.Worker, CompressionStream: scope.CompressionStream };
  if (environment === "no workers") scope.Worker = undefined;
  if (environment === "no stream compressor") scope.CompressionStream = undefined;
  if (environment === "workers that fail to load") {
    scope.Worker = class extends Worker {
      constructor() {
        super("/no-such-worker.js", { type: "module" });
      }
    };
  }
  return () => Object.assign(scope, saved);
}

export async function burnFixturePdf(
  pdfBase64: string,
  boxes: RedactionBox[],
  pageEncoding: PageEncoding,
  environment: Environment = "as is",
) {
  const source = await openTestPdf(fromBase64(pdfBase64));
  const progress: string[] = [];
  try {
    const restore = withEnvironment(environment);
    let blob: Blob;
    try {
      blob = await burnPdf(source, boxes, (page, total) => progress.push(`${page}/${total}`), {
        reachInk: boxesReachingInk,
        pageEncoders: createPageEncoderPool(),
        pageEncoding,
      });
    } finally {
      restore();
    }
    const bytes = new Uint8Array(await blob.arrayBuffer());
    return {
      pdf: await toBase64(blob),
      type: blob.type,
      progress,
      textItems: await pageTextCount(bytes),
    };
  } finally {
    source.close();
  }
}

/**
 * Burns with the workers the studio starts ahead, as a user does: one set of boxes, then
 * another, then a burn that fails at its second page, then the second set once more.
 */
export async function burnWithWorkersStartedAhead(
  pdfBase64: string,
  first: RedactionBox[],
  second: RedactionBox[],
) {
  const source = await openTestPdf(fromBase64(pdfBase64));
  const pageEncoders = createPageEncoderPool();
  try {
    await pageEncoders.warm();
    const options = { reachInk: boxesReachingInk, pageEncoders };
    const burned = [
      await burnPdf(source, first, undefined, options),
      await burnPdf(source, second, undefined, options),
    ];
    const failing = await burnPdf(
      source,
      second,
      (page) => {
        if (page === 2) throw new Error("stopped at page 2");
      },
      options,
    ).then(
      () => "burned",
      (error: Error) => error.message,
    );
    burned.push(await burnPdf(source, second, undefined, options));
    return { pdfs: await Promise.all(burned.map(toBase64)), failing };
  } finally {
    pageEncoders.endWarm();
    source.close();
  }
}

/**
 * How long page `heavy` takes to draw, and how soon a burn that reaches it ends once it is
 * aborted `abortAfterMs` into that page.
 */
export async function abortDuringHeavyPage(pdfBase64: string, heavy: number, abortAfterMs: number) {
  const source = await openTestPdf(fromBase64(pdfBase64));
  try {
    let started = performance.now();
    const canvas = await source.pages[heavy - 1].renderPage(2);
    [canvas.width, canvas.height] = [0, 0];
    const drawMs = performance.now() - started;
    const controller = new AbortController();
    let abortedAt = 0;
    const outcome = burnPdf(
      source,
      [],
      (page) => {
        if (page !== heavy) return;
        setTimeout(() => {
          abortedAt = performance.now();
          controller.abort();
        }, abortAfterMs);
      },
      {
        reachInk: boxesReachingInk,
        pageEncoders: createPageEncoderPool(),
        signal: controller.signal,
      },
    ).then(
      () => "burned",
      (error: Error) => error.name,
    );
    started = performance.now();
    const ended = await outcome;
    return { drawMs, ended, endedAfterAbortMs: performance.now() - abortedAt };
  } finally {
    source.close();
  }
}

async function decode(blob: Blob): Promise<HTMLImageElement> {
  const image = new Image();
  image.src = URL.createObjectURL(blob);
  await image.decode();
  return image;
}

export async function burnFixturePhoto(
  photoBase64: string,
  boxes: RedactionBox[],
  mediaType: string,
  samples: [number, number][],
) {
  const photo = await decode(new Blob([fromBase64(photoBase64) as BlobPart]));
  const blob = await burnImage(photo, boxes, mediaType);
  const burned = await decode(blob);
  const canvas = document.createElement("canvas");
  canvas.width = burned.naturalWidth;
  canvas.height = burned.naturalHeight;
  const ctx = canvas.getContext("2d")!;
  ctx.drawImage(burned, 0, 0);
  return {
    output: await toBase64(blob),
    type: blob.type,
    width: burned.naturalWidth,
    height: burned.naturalHeight,
    samples: samples.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data)),
  };
}

/**
 * One PDF burn through the burn sequence with the real writers, digest and a pdf.js opener,
 * over a minimal stand-in for the studio store.
 */
export async function burnSequencePdf(pdfBase64: string, boxes: RedactionBox[], firmName?: string) {
  const { createBurnSession } = await import("../../src/burn/burnSequence");
  const { burnServices } = await import("../../src/screens/services");
  const engine = await openTestPdf(fromBase64(pdfBase64));
  const progress: string[] = [];
  let committed: { kind: string; pages: number } | null = null;
  const snapshot = {
    doc: {
      type: "pdf" as const,
      name: "statement.pdf",
      totalPages: engine.numPages,
      originalSha256: "0".repeat(64),
    },
    boxes,
    activeStyle: "blackout" as const,
    stripExifGps: true,
    engineDocument: engine,
    cleanPhoto: null,
    photoOnDisplay: null,
    keptExifChunk: null,
    burnedDocument: null,
    burnedPhotoUrl: null,
    sanitizedResult: null,
  };
  const session = createBurnSession({
    ...burnServices,
    studio: {
      read: () => snapshot,
      setProgress: (_busy, text) => progress.push(text),
      commit: (commit) => {
        committed = {
          kind: commit.kind,
          pages: commit.kind === "pdf" ? commit.burnedDocument.numPages : 0,
        };
        if (commit.kind === "pdf") commit.burnedDocument.close();
      },
    },
    openPdf: (file) => file.arrayBuffer().then((buffer) => openTestPdf(new Uint8Array(buffer))),
    sanitizeExifChunk: () => null,
    injectExifChunk: async (jpeg) => jpeg,
  });
  const outcome = await session.burn(firmName ? { firmName } : {});
  const result = outcome.status === "burned" ? outcome.result : null;
  engine.close();
  if (!result) return null;
  return {
    output: await toBase64(result.blob),
    filename: result.filename,
    redactedSha256: result.redactedSha256,
    totalBoxesApplied: result.totalBoxesApplied,
    certificateJson: result.certificateJson,
    progress,
    committed,
  };
}

/** One photo burn through the burn sequence with the application's own photo modules. */
export async function burnSequencePhoto(
  photoBase64: string,
  boxes: RedactionBox[],
  stripExifGps: boolean,
) {
  const { createBurnSession } = await import("../../src/burn/burnSequence");
  const { burnServices } = await import("../../src/screens/services");
  const { extractExifChunk } = await import("../../src/intake/photo/exif");
  const bytes = fromBase64(photoBase64);
  const photo = await decode(new Blob([bytes as BlobPart], { type: "image/jpeg" }));
  let shown: string | null = null;
  const snapshot = {
    doc: {
      type: "image" as const,
      name: "holiday.jpg",
      totalPages: 1,
      originalSha256: "0".repeat(64),
    },
    boxes,
    activeStyle: "blackout" as const,
    stripExifGps,
    engineDocument: null,
    cleanPhoto: photo,
    photoOnDisplay: photo,
    keptExifChunk: extractExifChunk(bytes),
    burnedDocument: null,
    burnedPhotoUrl: null,
    sanitizedResult: null,
  };
  const session = createBurnSession({
    ...burnServices,
    studio: {
      read: () => snapshot,
      setProgress: () => {},
      commit: (commit) => {
        if (commit.kind === "photo")
          shown = `${commit.photo.naturalWidth}x${commit.photo.naturalHeight}`;
      },
    },
  });
  const outcome = await session.burn();
  const result = outcome.status === "burned" ? outcome.result : null;
  if (!result) return null;
  return {
    output: await toBase64(result.blob),
    type: result.blob.type,
    filename: result.filename,
    certificateJson: result.certificateJson,
    shown,
  };
}
