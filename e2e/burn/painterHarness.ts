// Browser side of the painter tests: paints boxes onto a known raster and hands the pixels
// back to the test for checking.
import type { RedactionBox } from "../../src/model/records";
import { applyRedactionsToCanvas } from "../../src/burn/painter";

export interface PaintRequest {
  width: number;
  height: number;
  /** Seed of the opaque noise background; 0 paints a flat mid grey. */
  seed: number;
  boxes: RedactionBox[];
  /** Drawing state the caller leaves on the context before painting. */
  callerState?: boolean;
}

export interface PaintReply {
  before: number[];
  after: number[];
  state?: { transform: number[]; fillStyle: string; globalAlpha: number; composite: string };
}

function fillNoise(ctx: CanvasRenderingContext2D, width: number, height: number, seed: number) {
  const image = ctx.createImageData(width, height);
  let s = seed;
  for (let i = 0; i < image.data.length; i += 4) {
    if (seed === 0) {
      image.data.set([128, 128, 128, 255], i);
      continue;
    }
    s = (s * 1103515245 + 12345) >>> 0;
    image.data.set([s & 255, (s >>> 8) & 255, (s >>> 16) & 255, 255], i);
  }
  ctx.putImageData(image, 0, 0);
}

export function paint(request: PaintRequest): PaintReply {
  const canvas = document.createElement("canvas");
  canvas.width = request.width;
  canvas.height = request.height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
  fillNoise(ctx, request.width, request.height, request.seed);
  const before = Array.from(ctx.getImageData(0, 0, request.width, request.height).data);
  if (request.callerState) {
    ctx.setTransform(2, 0, 0, 2, 7, 3);
    ctx.fillStyle = "#abcdef";
    ctx.globalAlpha = 0.25;
    ctx.globalCompositeOperation = "destination-over";
    ctx.filter = "blur(4px)";
  }
  applyRedactionsToCanvas(canvas, request.boxes);
  const reply: PaintReply = { before, after: [] };
  if (request.callerState) {
    const m = ctx.getTransform();
    reply.state = {
      transform: [m.a, m.b, m.c, m.d, m.e, m.f],
      fillStyle: String(ctx.fillStyle),
      globalAlpha: ctx.globalAlpha,
      composite: ctx.globalCompositeOperation,
    };
    ctx.setTransform(1, 0, 0, 1, 0, 0);
  }
  reply.after = Array.from(ctx.getImageData(0, 0, request.width, request.height).data);
  return reply;
}

export function contextError(): string {
  const canvas = { width: 10, height: 10, getContext: () => null } as unknown as HTMLCanvasElement;
  try {
    applyRedactionsToCanvas(canvas, []);
    return "no error";
  } catch (error) {
    return (error as Error).message;
  }
}
