// A small pool of encoding workers. A worker proves it runs (answers a first message) before
// any page is handed to it, so where workers cannot start (blocked, unsupported, failing to
// load) pages are encoded on the script thread instead and the burn still succeeds. Where the
// workers can paint, the rendered page crosses with its boxes, as a bitmap or as its pixels
// (whichever the engine hands over quicker, see pageHandOver.ts), and the boxes are painted
// there: the script thread only takes the snapshot and goes on to render the next page. Every
// path paints the boxes before any pixel is encoded.
import type { RedactionBox } from "../model/records";
import { releaseCanvas } from "../foundation/canvas";
import { canEncodePages, encodePage, type EncodedPage } from "./pageEncoding";
import { PageHandOverTimes } from "./pageHandOver";
import { applyRedactionsToCanvas } from "./painter";
import type {
  EncodeReply,
  EncodeRequest,
  StartReply,
  WarmUpReply,
  WarmUpRequest,
} from "./pageEncoder.worker";
import PageEncoderWorker from "./pageEncoder.worker.ts?worker&inline";

/** How long a worker may take to start before the pool does without it. */
const WORKER_START_TIMEOUT_MS = 5000;

/** Encoders besides the script thread, leaving one core for rendering. */
function encoderCount(): number {
  const cores = typeof navigator !== "undefined" ? navigator.hardwareConcurrency || 2 : 2;
  return Math.max(1, Math.min(4, cores - 1));
}

export interface EncodeOptions {
  /**
   * Nothing is drawn on the script thread after this page: the boxes are painted and the pixels
   * read here, which is sooner than a snapshot drawn and read again in a worker.
   */
  last?: boolean;
}

export interface PageEncoder {
  /** Pages it can encode at once. */
  readonly parallel: number;
  /**
   * Paints the page's active `boxes` into the rendered raster and encodes the result; the
   * raster is released (sized 0) as soon as its pixels are taken.
   */
  encodeRaster(
    raster: HTMLCanvasElement,
    boxes: readonly RedactionBox[],
    options?: EncodeOptions,
  ): Promise<EncodedPage>;
  /** Has every worker encode a small page of its own; settles when all have, never rejects. */
  warmUp(): Promise<void>;
  close(): void;
}

/** The raster's pixels with the boxes painted in, here on the script thread. */
function paintedPixels(raster: HTMLCanvasElement, boxes: readonly RedactionBox[]): ImageData {
  try {
    applyRedactionsToCanvas(raster, boxes);
    const ctx = raster.getContext("2d");
    if (!ctx) throw new Error("Could not get 2D canvas context");
    return ctx.getImageData(0, 0, raster.width, raster.height);
  } finally {
    releaseCanvas(raster);
  }
}

/** The rendered raster's pixels, before any box is painted, and the raster released. */
function unpaintedPixels(raster: HTMLCanvasElement): ImageData {
  try {
    const ctx = raster.getContext("2d");
    if (!ctx) throw new Error("Could not get 2D canvas context");
    return ctx.getImageData(0, 0, raster.width, raster.height);
  } finally {
    releaseCanvas(raster);
  }
}

/** A snapshot of the raster that a worker can read, or null where the platform makes none. */
async function snapshot(raster: HTMLCanvasElement): Promise<ImageBitmap | null> {
  if (typeof createImageBitmap !== "function") return null;
  try {
    const bitmap = await createImageBitmap(raster);
    releaseCanvas(raster);
    return bitmap;
  } catch {
    return null;
  }
}

function encodeHere(raster: HTMLCanvasElement, boxes: readonly RedactionBox[]) {
  const pixels = paintedPixels(raster, boxes);
  return encodePage(pixels.data, pixels.width, pixels.height);
}

interface Pending {
  resolve: (page: EncodedPage) => void;
  reject: (error: Error) => void;
}

const inlineEncoder: PageEncoder = {
  parallel: 1,
  encodeRaster: encodeHere,
  warmUp: () => Promise.resolve(),
  close: () => {},
};

class PooledWorker {
  readonly pending = new Map<number, Pending>();
  readonly ready: Promise<boolean>;
  private warmed: (() => void)[] = [];
  paintsBitmaps = false;
  private readonly worker: Worker;

  constructor(
    worker: Worker,
    private readonly handOvers: PageHandOverTimes,
  ) {
    this.worker = worker;
    this.ready = new Promise<boolean>((settle) => {
      const timer = setTimeout(() => settle(false), WORKER_START_TIMEOUT_MS);
      worker.onmessage = (event: MessageEvent<EncodeReply | StartReply | WarmUpReply>) => {
        const reply = event.data;
        if ("started" in reply) {
          clearTimeout(timer);
          this.paintsBitmaps = reply.paintsBitmaps === true;
          settle(true);
          return;
        }
        if ("warmed" in reply) {
          this.warmed.shift()?.();
          return;
        }
        const entry = this.pending.get(reply.id);
        if (!entry) return;
        this.pending.delete(reply.id);
        if ("error" in reply) entry.reject(new Error(reply.error));
        else entry.resolve(reply);
      };
      worker.onerror = (event) => {
        event.preventDefault();
        clearTimeout(timer);
        settle(false);
        this.failAll(`Page encoder failed: ${event.message}`);
        this.endWarmUps();
      };
    });
    worker.postMessage({ start: true });
  }

  /** Counted as pending at once, so that the pool sees this worker busy while the snapshot is taken. */
  encodeRaster(
    id: number,
    raster: HTMLCanvasElement,
    boxes: readonly RedactionBox[],
    last: boolean,
  ): Promise<EncodedPage> {
    const reply = new Promise<EncodedPage>((resolve, reject) =>
      this.pending.set(id, { resolve, reject }),
    );
    this.send(id, raster, boxes, last).catch((error: Error) => {
      const entry = this.pending.get(id);
      this.pending.delete(id);
      entry?.reject(error);
    });
    return reply;
  }

  private async send(
    id: number,
    raster: HTMLCanvasElement,
    boxes: readonly RedactionBox[],
    last: boolean,
  ) {
    const way = this.paintsBitmaps && !last ? this.handOvers.next() : null;
    const started = performance.now();
    if (way === "pixels") {
      const { data, width, height } = unpaintedPixels(raster);
      this.handOvers.record(way, performance.now() - started);
      const unpainted = data.buffer as ArrayBuffer;
      const request: EncodeRequest = { id, unpainted, width, height, boxes: [...boxes] };
      this.worker.postMessage(request, [unpainted]);
      return;
    }
    const bitmap = way === "bitmap" ? await snapshot(raster) : null;
    if (bitmap) {
      this.handOvers.record("bitmap", performance.now() - started);
      const request: EncodeRequest = { id, bitmap, boxes: [...boxes] };
      this.worker.postMessage(request, [bitmap]);
      return;
    }
    const { data, width, height } = paintedPixels(raster, boxes);
    const request: EncodeRequest = { id, pixels: data.buffer as ArrayBuffer, width, height };
    this.worker.postMessage(request, [request.pixels]);
  }

  warmUp(): Promise<void> {
    const request: WarmUpRequest = { warmUp: true };
    return new Promise((resolve) => {
      this.warmed.push(resolve);
      this.worker.postMessage(request);
    });
  }

  private endWarmUps() {
    for (const resolve of this.warmed.splice(0)) resolve();
  }

  failAll(message: string) {
    for (const entry of this.pending.values()) entry.reject(new Error(message));
    this.pending.clear();
  }

  terminate() {
    this.failAll("Page encoder closed");
    this.endWarmUps();
    this.worker.terminate();
  }
}

function startWorker(handOvers: PageHandOverTimes): PooledWorker | null {
  try {
    // Inlined into the main script: the front end ships as a fixed set of files, which the
    // desktop host embeds and the offline cache lists.
    const worker = new PageEncoderWorker();
    return new PooledWorker(worker, handOvers);
  } catch {
    return null;
  }
}

/** Null where the platform has no stream compressor; the caller then uses its PNG encoder. */
export function createPageEncoder(workerCount = encoderCount()): PageEncoder | null {
  if (!canEncodePages()) return null;
  if (typeof Worker !== "function") return inlineEncoder;
  // The way pages are handed over is the engine's, shared by the pool's workers.
  const handOvers = new PageHandOverTimes();
  const started = Array.from({ length: workerCount }, () => startWorker(handOvers)).filter(
    (worker): worker is PooledWorker => worker !== null,
  );
  if (started.length === 0) return inlineEncoder;
  const running = Promise.all(started.map((worker) => worker.ready)).then((ready) =>
    started.filter((_, i) => ready[i]),
  );
  let nextId = 0;
  return {
    parallel: started.length,
    async encodeRaster(raster, boxes, options = {}) {
      const workers = await running;
      if (workers.length === 0) return encodeHere(raster, boxes);
      // Pages differ in cost (a scan takes far longer than a page of text): the least busy
      // worker takes the next one.
      const idle = workers.reduce((a, b) => (b.pending.size < a.pending.size ? b : a));
      return idle.encodeRaster(nextId++, raster, boxes, options.last === true);
    },
    async warmUp() {
      const workers = await running;
      await Promise.all(workers.map((worker) => worker.warmUp()));
    },
    close() {
      for (const worker of started) worker.terminate();
    },
  };
}
