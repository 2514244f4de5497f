// A stand-in for the few pdf.js calls the engines make, so their sequencing, teardown and text
// layout can be checked in Node. Real pdf.js runs in the browser tests.
import { vi } from "vitest";

export interface FakePage {
  width: number;
  height: number;
  items?: unknown[];
  /** Reading this page's text fails. */
  fails?: boolean;
  /** Drawing this page fails. */
  renderFails?: boolean;
  /** The operators its drawing goes through, and the objects they name once it is done. */
  drawing?: { fnArray: number[]; argsArray: unknown[]; objects?: Record<string, unknown> };
  /** Its annotation records. */
  annotations?: unknown[];
}

export interface FakePdfjs {
  module: {
    GlobalWorkerOptions: { workerSrc: string };
    getDocument: ReturnType<typeof vi.fn>;
    PDFWorker: new () => FakeWorker;
  };
  /** Every worker the engine started, in order. */
  workers: FakeWorker[];
  /** Every `destroy` of a loading task. */
  destroyed: number;
  /** Page numbers in the order they were asked for. */
  requested: number[];
  /** The same, by the document (in the order of their opens) that was asked. */
  requestedOf: number[][];
  /** The most page reads ever running at once. */
  maxConcurrentReads: number;
  /** Bytes handed to `getDocument`. */
  received: Uint8Array[];
  /** What each `render` was given. */
  renders: {
    canvas: { getContext(kind: "2d"): unknown };
    viewport: { width: number };
    annotationMode?: number;
    operationsFilter?: (
      index: number,
      list: { fnArray: number[]; argsArray: unknown[] },
    ) => boolean;
  }[];
}

export interface FakeWorker {
  destroyed: boolean;
  promise: Promise<void>;
  destroy(): void;
}

export function fakePdfjs(pages: FakePage[], openError?: Error): FakePdfjs {
  let reading = 0;
  const fake: FakePdfjs = {
    workers: [],
    destroyed: 0,
    requested: [],
    requestedOf: [],
    maxConcurrentReads: 0,
    received: [],
    renders: [],
    module: {
      GlobalWorkerOptions: { workerSrc: "" },
      PDFWorker: class implements FakeWorker {
        destroyed = false;
        promise = Promise.resolve();
        constructor() {
          fake.workers.push(this);
        }
        destroy() {
          this.destroyed = true;
        }
      },
      getDocument: vi.fn(({ data }: { data: Uint8Array }) => {
        fake.received.push(data);
        const asked: number[] = [];
        fake.requestedOf.push(asked);
        const document = {
          numPages: pages.length,
          getPage: async (pageNumber: number) => {
            fake.requested.push(pageNumber);
            asked.push(pageNumber);
            reading++;
            fake.maxConcurrentReads = Math.max(fake.maxConcurrentReads, reading);
            return pageProxy(pages[pageNumber - 1], () => reading--, fake);
          },
        };
        return {
          promise: openError ? Promise.reject(openError) : Promise.resolve(document),
          destroy: async () => {
            fake.destroyed++;
          },
        };
      }),
    },
  };
  return fake;
}

function pageProxy(page: FakePage, done: () => void, fake: FakePdfjs) {
  const objects = new Map(Object.entries(page.drawing?.objects ?? {}));
  const pool = {
    has: (id: string) => objects.has(id),
    get: (id: string) => objects.get(id),
  };
  return {
    objs: pool,
    commonObjs: pool,
    getAnnotations: async () => page.annotations ?? [],
    cleanup: () => {},
    render: (params: FakePdfjs["renders"][number]) => {
      fake.renders.push(params);
      const list = page.drawing;
      if (list) list.fnArray.forEach((_, i) => params.operationsFilter?.(i, list));
      return {
        promise: page.renderFails ? Promise.reject(new Error("Invalid image")) : Promise.resolve(),
      };
    },
    getViewport: ({ scale }: { scale: number }) => ({
      width: page.width * scale,
      height: page.height * scale,
      // Unrotated page: y flips, origin moves to the top-left corner.
      transform: [scale, 0, 0, -scale, 0, page.height * scale],
      convertToViewportPoint: (x: number, y: number) => [x * scale, (page.height - y) * scale],
    }),
    getTextContent: async () => {
      await new Promise((resolve) => setTimeout(resolve, 1));
      done();
      if (page.fails) throw new Error("Bad XObject");
      return { items: page.items ?? [] };
    },
  };
}

/** A text run as pdf.js reports it: size 10 at (x, y) in page space, `width` in points. */
export function run(str: string, x: number, y: number, width = 50) {
  return { str, transform: [10, 0, 0, 10, x, y], width, height: 10 };
}
