// Encodes page rasters away from the page's script thread, so the next page renders meanwhile.
// A raster arrives either as its RGBA pixels, already painted, or as a bitmap of the rendered
// page with the boxes that still have to be painted into it: the worker paints them and reads
// the pixels back itself, so the script thread does neither.
import type { RedactionBox } from "../model/records";
import { encodePage, type EncodedPage } from "./pageEncoding";
import { releaseCanvas } from "../foundation/canvas";
import { applyRedactionsToCanvas } from "./painter";

export type EncodeRequest = { id: number } & (
  | { pixels: ArrayBuffer; width: number; height: number }
  | { bitmap: ImageBitmap; boxes: readonly RedactionBox[] }
  /** The rendered page's pixels, whose boxes the worker paints. */
  | { unpainted: ArrayBuffer; width: number; height: number; boxes: readonly RedactionBox[] }
);

/** The page encoded for request `id`, as the pool hands it on to the writer. */
export interface EncodedReply extends EncodedPage {
  id: number;
}

export type EncodeReply = EncodedReply | { id: number; error: string };

/** Asks a worker to encode a small page of its own, so that its first real page runs compiled code. */
export interface WarmUpRequest {
  warmUp: true;
}

/** The answer to a warm-up, whether or not it went through. */
export interface WarmUpReply {
  warmed: true;
}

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
    releaseCanvas(canvas);
  }
}

/** The pixels of a rendered page with its boxes painted in, as `paintBitmap` paints them. */
function paintPixels(
  unpainted: ArrayBuffer,
  width: number,
  height: number,
  boxes: readonly RedactionBox[],
) {
  const pixels = new Uint8ClampedArray(unpainted);
  if (boxes.length === 0) return { pixels, width, height };
  const canvas = new OffscreenCanvas(width, height);
  try {
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    if (!ctx) throw new Error("Could not get 2D canvas context");
    // A rendered page is opaque, so its pixels go in and come back out unchanged.
    ctx.putImageData(new ImageData(pixels, width, height), 0, 0);
    applyRedactionsToCanvas(canvas, boxes);
    return { pixels: ctx.getImageData(0, 0, width, height).data, width, height };
  } finally {
    releaseCanvas(canvas);
  }
}

/**
 * A strip of a page with text-like marks and one box of each treatment, encoded as a grey page
 * and as a colour one: every loop a page goes through runs often enough to be compiled.
 */
async function warmUp() {
  const width = 1224;
  const height = 160;
  let pixels: Uint8ClampedArray;
  if (canPaintBitmaps()) {
    const canvas = new OffscreenCanvas(width, height);
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    if (!ctx) return;
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, width, height);
    ctx.fillStyle = "#202020";
    for (let x = 8; x < width - 8; x += 13) ctx.fillRect(x, 20 + (x % 7), 7, 11 + (x % 5));
    const box = (style: RedactionBox["style"], x: number): RedactionBox => ({
      id: style,
      refCode: "",
      category: "custom",
      type: "custom",
      label: "",
      valuePreview: "",
      bbox: { x, y: 10, w: 20, h: 30 },
      active: true,
      page: 1,
      style,
    });
    applyRedactionsToCanvas(canvas, [box("blackout", 5), box("mosaic", 35), box("blur", 65)]);
    pixels = ctx.getImageData(0, 0, width, height).data;
  } else {
    pixels = new Uint8ClampedArray(width * height * 4).fill(255);
  }
  await encodePage(pixels, width, height);
  for (let i = 0; i < pixels.length; i += 4 * 97) pixels[i] = 0;
  await encodePage(pixels, width, height);
}

self.onmessage = async (event: MessageEvent<EncodeRequest | WarmUpRequest | { start: true }>) => {
  const request = event.data;
  if ("start" in request) {
    const reply: StartReply = { started: true, paintsBitmaps: canPaintBitmaps() };
    scope.postMessage(reply);
    return;
  }
  if ("warmUp" in request) {
    // A warm-up that fails leaves the worker as fit as before.
    await warmUp().catch(() => {});
    const reply: WarmUpReply = { warmed: true };
    scope.postMessage(reply);
    return;
  }
  try {
    const { pixels, width, height } =
      "bitmap" in request
        ? paintBitmap(request.bitmap, request.boxes)
        : "unpainted" in request
          ? paintPixels(request.unpainted, request.width, request.height, request.boxes)
          : { ...request, pixels: new Uint8Array(request.pixels) };
    const page = await encodePage(pixels, width, height);
    const reply: EncodeReply = { id: request.id, ...page };
    scope.postMessage(reply, [page.data.buffer as ArrayBuffer]);
  } catch (error) {
    const reply: EncodeReply = { id: request.id, error: String(error) };
    scope.postMessage(reply);
  }
};
