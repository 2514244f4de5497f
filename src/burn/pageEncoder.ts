// A small pool of encoding workers, with the same encoding on the script thread where workers
// or the platform compressor are missing.
import { canEncodePages, encodePage, type EncodedPage } from "./pageEncoding";
import type { EncodeReply, EncodeRequest } from "./pageEncoder.worker";

/** Encoders besides the script thread, leaving one core for rendering. */
export function encoderCount(): number {
  const cores = typeof navigator !== "undefined" ? navigator.hardwareConcurrency || 2 : 2;
  return Math.max(1, Math.min(4, cores - 1));
}

export interface PageEncoder {
  /** Pages it can encode at once. */
  readonly parallel: number;
  /** Takes ownership of the pixel buffer (it is transferred to a worker). */
  encode(pixels: Uint8ClampedArray, width: number, height: number): Promise<EncodedPage>;
  close(): void;
}

interface Pending {
  resolve: (page: EncodedPage) => void;
  reject: (error: Error) => void;
}

function startWorker(): Worker | null {
  try {
    return new Worker(new URL("./pageEncoder.worker.ts", import.meta.url), { type: "module" });
  } catch {
    return null;
  }
}

const inlineEncoder: PageEncoder = {
  parallel: 1,
  encode: (pixels, width, height) => encodePage(pixels, width, height),
  close: () => {},
};

export function createPageEncoder(workerCount = encoderCount()): PageEncoder | null {
  if (!canEncodePages()) return null;
  if (typeof Worker !== "function") return inlineEncoder;
  const workers: Worker[] = [];
  for (let i = 0; i < workerCount; i++) {
    const worker = startWorker();
    if (worker) workers.push(worker);
  }
  if (workers.length === 0) return inlineEncoder;

  const pending = new Map<number, Pending>();
  let nextId = 0;
  const failAll = (message: string) => {
    for (const entry of pending.values()) entry.reject(new Error(message));
    pending.clear();
  };
  for (const worker of workers) {
    worker.onmessage = (event: MessageEvent<EncodeReply>) => {
      const reply = event.data;
      const entry = pending.get(reply.id);
      if (!entry) return;
      pending.delete(reply.id);
      if ("error" in reply) entry.reject(new Error(reply.error));
      else entry.resolve({ width: reply.width, height: reply.height, data: reply.data });
    };
    worker.onerror = (event) => {
      event.preventDefault();
      failAll(`Page encoder failed: ${event.message}`);
    };
  }
  return {
    parallel: workers.length,
    encode(pixels, width, height) {
      const id = nextId++;
      const worker = workers[id % workers.length];
      return new Promise<EncodedPage>((resolve, reject) => {
        pending.set(id, { resolve, reject });
        const request: EncodeRequest = { id, pixels: pixels.buffer as ArrayBuffer, width, height };
        worker.postMessage(request, [request.pixels]);
      });
    },
    close() {
      failAll("Page encoder closed");
      for (const worker of workers) worker.terminate();
    },
  };
}
