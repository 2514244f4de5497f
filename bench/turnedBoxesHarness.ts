// Browser side of the turned-box and photo-display benchmark.
import type { RedactionBox } from "../src/model/records";
import { applyRedactionsToCanvas } from "../src/burn/painter";
import { drawScaledSmoothly } from "../src/studio/canvas/smoothScale";
import { median } from "./stats";

function noiseCanvas(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
  const image = ctx.createImageData(width, height);
  let s = 7;
  for (let i = 0; i < image.data.length; i += 4) {
    s = (s * 1103515245 + 12345) >>> 0;
    image.data[i] = s & 255;
    image.data[i + 1] = (s >>> 8) & 255;
    image.data[i + 2] = (s >>> 16) & 255;
    image.data[i + 3] = 255;
  }
  ctx.putImageData(image, 0, 0);
  return canvas;
}

/** Milliseconds to paint one box of `style` turned by `angle` on a W × H photo, median of runs. */
export function paintBox(style: "mosaic" | "blur", angle: number, W: number, H: number, runs = 7) {
  const times: number[] = [];
  for (let run = 0; run < runs; run++) {
    const canvas = noiseCanvas(W, H);
    const box: RedactionBox = {
      id: "face",
      refCode: "FACE-01",
      category: "faces",
      type: "face",
      label: "Face",
      valuePreview: "",
      bbox: { x: 35, y: 30, w: 25, h: 33, rotation: angle },
      active: true,
      page: 1,
      style,
      blurRadius: 20,
      mosaicBlockSize: 16,
    };
    const started = performance.now();
    applyRedactionsToCanvas(canvas, [box]);
    times.push(performance.now() - started);
    canvas.width = 0;
    canvas.height = 0;
  }
  return median(times);
}

/** Milliseconds to draw a W × H photo into a `width` × `height` raster smoothly, median. */
export function drawPhoto(W: number, H: number, width: number, height: number, runs = 7) {
  const source = noiseCanvas(W, H);
  const target = document.createElement("canvas");
  target.width = width;
  target.height = height;
  const ctx = target.getContext("2d")!;
  const times: number[] = [];
  for (let run = 0; run < runs; run++) {
    const started = performance.now();
    drawScaledSmoothly(ctx, source, { width: W, height: H }, { width, height });
    ctx.getImageData(0, 0, 1, 1); // wait for the drawing to land
    times.push(performance.now() - started);
  }
  return median(times);
}
