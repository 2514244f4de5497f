// Encodes page rasters away from the page's script thread, so the next page renders meanwhile.
// A raster arrives either as its RGBA pixels or as a bitmap, which this worker reads back
// itself so that the script thread never waits for the copy.
import { encodePage } from "./pageEncoding";

export type EncodeRequest = { id: number } & (
  { pixels: ArrayBuffer; width: number; height: number } | { bitmap: ImageBitmap }
);

export type EncodeReply =
  | { id: number; data: Uint8Array; width: number; height: number; colours: 1 | 3 }
  | { id: number; error: string };

/** The first reply: the worker runs, and whether it can read bitmaps back. */
export interface StartReply {
  started: true;
  readsBitmaps: boolean;
}

const scope = self as unknown as Worker;

function canReadBitmaps(): boolean {
  try {
    return typeof OffscreenCanvas === "function" && !!new OffscreenCanvas(1, 1).getContext("2d");
  } catch {
    return false;
  }
}

function readBitmap(bitmap: ImageBitmap) {
  const { width, height } = bitmap;
  try {
    const canvas = new OffscreenCanvas(width, height);
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    if (!ctx) throw new Error("Could not get 2D canvas context");
    ctx.drawImage(bitmap, 0, 0);
    return { pixels: ctx.getImageData(0, 0, width, height).data, width, height };
  } finally {
    bitmap.close();
  }
}

self.onmessage = async (event: MessageEvent<EncodeRequest | { start: true }>) => {
  const request = event.data;
  if ("start" in request) {
    const reply: StartReply = { started: true, readsBitmaps: canReadBitmaps() };
    scope.postMessage(reply);
    return;
  }
  try {
    const { pixels, width, height } =
      "bitmap" in request
        ? readBitmap(request.bitmap)
        : { ...request, pixels: new Uint8Array(request.pixels) };
    const page = await encodePage(pixels, width, height);
    const reply: EncodeReply = { id: request.id, ...page };
    scope.postMessage(reply, [page.data.buffer as ArrayBuffer]);
  } catch (error) {
    const reply: EncodeReply = { id: request.id, error: String(error) };
    scope.postMessage(reply);
  }
};
