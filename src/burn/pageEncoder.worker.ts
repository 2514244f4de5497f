// Encodes page rasters away from the page's script thread, so the next page renders meanwhile.
// A raster arrives either as its RGBA pixels, already painted, or as a bitmap of the rendered
// page with the boxes that still have to be painted into it: the worker paints them and reads
// the pixels back itself, so the script thread does neither.
import type { RedactionBox } from "../model/records";
import { encodePage } from "./pageEncoding";
import { applyRedactionsToCanvas } from "./painter";

export type EncodeRequest = { id: number } & (
  | { pixels: ArrayBuffer; width: number; height: number }
  | { bitmap: ImageBitmap; boxes: readonly RedactionBox[] }
);

export type EncodeReply =
  | { id: number; data: Uint8Array; width: number; height: number; colours: 1 | 3 }
  | { id: number; error: string };

/** The first reply: the worker runs, and whether it can paint bitmaps and read them back. */
export interface StartReply {
  started: true;
  paintsBitmaps: boolean;
}

const scope = self as unknown as Worker;

function canPaintBitmaps(): boolean {
  try {
    return typeof OffscreenCanvas === "function" && !!new OffscreenCanvas(1, 1).getContext("2d");
  } catch {
    return false;
  }
}

function paintBitmap(bitmap: ImageBitmap, boxes: readonly RedactionBox[]) {
  const { width, height } = bitmap;
  const canvas = new OffscreenCanvas(width, height);
  try {
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    if (!ctx) throw new Error("Could not get 2D canvas context");
    ctx.drawImage(bitmap, 0, 0);
    bitmap.close();
    applyRedactionsToCanvas(canvas, boxes);
    return { pixels: ctx.getImageData(0, 0, width, height).data, width, height };
  } finally {
    bitmap.close();
    [canvas.width, canvas.height] = [0, 0];
  }
}

self.onmessage = async (event: MessageEvent<EncodeRequest | { start: true }>) => {
  const request = event.data;
  if ("start" in request) {
    const reply: StartReply = { started: true, paintsBitmaps: canPaintBitmaps() };
    scope.postMessage(reply);
    return;
  }
  try {
    const { pixels, width, height } =
      "bitmap" in request
        ? paintBitmap(request.bitmap, request.boxes)
        : { ...request, pixels: new Uint8Array(request.pixels) };
    const page = await encodePage(pixels, width, height);
    const reply: EncodeReply = { id: request.id, ...page };
    scope.postMessage(reply, [page.data.buffer as ArrayBuffer]);
  } catch (error) {
    const reply: EncodeReply = { id: request.id, error: String(error) };
    scope.postMessage(reply);
  }
};
