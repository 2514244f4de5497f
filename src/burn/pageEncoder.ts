// A small pool of encoding workers. A worker proves it runs (answers a first message) before
// any page is handed to it, so where workers cannot start (blocked, unsupported, failing to
// load) pages are encoded on the script thread instead and the burn still succeeds.
import { canEncodePages, encodePage, type EncodedPage } from "./pageEncoding";
import type { EncodeReply, EncodeRequest } from "./pageEncoder.worker";
import PageEncoderWorker from "./pageEncoder.worker.ts?worker&inline";

/** How long a worker may take to start before the pool does without it. */
const WORKER_START_TIMEOUT_MS = 5000;

/** Encoders besides the script thread, leaving one core for rendering. */
export function encoderCount(): number {
  const cores = typeof navigator !== "undefined" ? navigator.hardwareConcurrency || 2 : 2;
  return Math.max(1, Math.min(4, cores - 1));
}

export interface PageEncoder {
  /** Pages it can encode at once. */
  readonly parallel: number;
  /** Takes ownership of the pixel buffer (it may be transferred to a worker). */
  encode(pixels: Uint8ClampedArray, width: number, height: number): Promise<EncodedPage>;
  close(): void;
}

interface Pending {
  resolve: (page: EncodedPage) => void;
  reject: (error: Error) => void;
}

const inlineEncoder: PageEncoder = {
  parallel: 1,
  encode: (pixels, width, height) => encodePage(pixels, width, height),
  close: () => {},
};

class PooledWorker {
  readonly pending = new Map<number, Pending>();
  readonly ready: Promise<boolean>;
  private readonly worker: Worker;

  constructor(worker: Worker) {
    this.worker = worker;
    this.ready = new Promise<boolean>((settle) => {
      const timer = setTimeout(() => settle(false), WORKER_START_TIMEOUT_MS);
      worker.onmessage = (event: MessageEvent<EncodeReply | { started: true }>) => {
        const reply = event.data;
        if ("started" in reply) {
          clearTimeout(timer);
          settle(true);
          return;
        }
        const entry = this.pending.get(reply.id);
        if (!entry) return;
        this.pending.delete(reply.id);
        if ("error" in reply) entry.reject(new Error(reply.error));
        else entry.resolve({ width: reply.width, height: reply.height, data: reply.data });
      };
      worker.onerror = (event) => {
        event.preventDefault();
        clearTimeout(timer);
        settle(false);
        this.failAll(`Page encoder failed: ${event.message}`);
      };
    });
    worker.postMessage({ start: true });
  }

  encode(id: number, pixels: Uint8ClampedArray, width: number, height: number) {
    return new Promise<EncodedPage>((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      const request: EncodeRequest = { id, pixels: pixels.buffer as ArrayBuffer, width, height };
      this.worker.postMessage(request, [request.pixels]);
    });
  }

  failAll(message: string) {
    for (const entry of this.pending.values()) entry.reject(new Error(message));
    this.pending.clear();
  }

  terminate() {
    this.failAll("Page encoder closed");
    this.worker.terminate();
  }
}

function startWorker(): PooledWorker | null {
  try {
    // Inlined into the main script: the front end ships as a fixed set of files, which the
    // desktop host embeds and the offline cache lists.
    const worker = new PageEncoderWorker();
    return new PooledWorker(worker);
  } catch {
    return null;
  }
}

/** Null where the platform has no stream compressor; the caller then uses its PNG encoder. */
export function createPageEncoder(workerCount = encoderCount()): PageEncoder | null {
  if (!canEncodePages()) return null;
  if (typeof Worker !== "function") return inlineEncoder;
  const started = Array.from({ length: workerCount }, startWorker).filter(
    (worker): worker is PooledWorker => worker !== null,
  );
  if (started.length === 0) return inlineEncoder;
  const running = Promise.all(started.map((worker) => worker.ready)).then((ready) =>
    started.filter((_, i) => ready[i]),
  );
  let nextId = 0;
  return {
    parallel: started.length,
    async encode(pixels, width, height) {
      const workers = await running;
      if (workers.length === 0) return encodePage(pixels, width, height);
      const id = nextId++;
      return workers[id % workers.length].encode(id, pixels, width, height);
    },
    close() {
      for (const worker of started) worker.terminate();
    },
  };
}
