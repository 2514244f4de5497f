// The two built-in samples, drawn on a canvas and handed in exactly like a user's file. The
// load sequence recognises their names and gives them fixed boxes over what is drawn here.
import {
  SAMPLE_PHOTO_NAME,
  SAMPLE_STATEMENT_EMAIL,
  SAMPLE_STATEMENT_NAME,
} from "../../intake/samples";
import { releaseCanvas } from "../../foundation/canvas";

const UI_FONT = "-apple-system, BlinkMacSystemFont, sans-serif";

const SAMPLE_STATEMENT_ROWS: ReadonlyArray<readonly [string, string, number]> = [
  ["Account Holder:", "Marten Quillby", 160],
  ["Social Security (SSN):", "372-51-8406", 200],
  ["Direct Contact Email:", SAMPLE_STATEMENT_EMAIL, 240],
  ["Direct Phone:", "(312) 555-0147", 280],
  ["Bank Routing / IBAN:", "GB56QXRV20713558820461", 320],
  ["Corporate Credit Card:", "4716-2093-5581-7742", 360],
];

function encode(canvas: HTMLCanvasElement, type: string): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, type));
}

function newCanvas(width: number, height: number) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  return { canvas, ctx: canvas.getContext("2d") };
}

/** The sample account statement, or null when the canvas cannot draw or encode. */
export async function drawSampleStatement(): Promise<File | null> {
  const { canvas, ctx } = newCanvas(680, 900);
  if (!ctx) return null;
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, 680, 900);
  ctx.fillStyle = "#0f172a";
  ctx.font = `bold 22px ${UI_FONT}`;
  ctx.fillText("ACCOUNT STATEMENT & DISCLOSURE", 50, 70);
  ctx.font = `12px ${UI_FONT}`;
  ctx.fillStyle = "#64748b";
  ctx.fillText("CONFIDENTIAL FINANCIAL RECORD \u2022 MAY 2026", 50, 95);
  ctx.strokeStyle = "#e2e8f0";
  ctx.lineWidth = 1;
  ctx.beginPath();
  ctx.moveTo(50, 115);
  ctx.lineTo(630, 115);
  ctx.stroke();
  ctx.fillStyle = "#1e293b";
  for (const [label, value, baseline] of SAMPLE_STATEMENT_ROWS) {
    ctx.font = `bold 13px ${UI_FONT}`;
    ctx.fillText(label, 50, baseline);
    ctx.font = "13px monospace";
    ctx.fillText(value, 200, baseline);
  }
  const blob = await encode(canvas, "image/png");
  releaseCanvas(canvas);
  return blob ? new File([blob], SAMPLE_STATEMENT_NAME, { type: "image/png" }) : null;
}

/** The sample camera photo (no metadata segment), or null when the canvas cannot draw or encode. */
export async function drawSamplePhoto(): Promise<File | null> {
  const { canvas, ctx } = newCanvas(960, 720);
  if (!ctx) return null;
  const gradient = ctx.createLinearGradient(0, 0, 960, 720);
  gradient.addColorStop(0, "#1e293b");
  gradient.addColorStop(0.5, "#334155");
  gradient.addColorStop(1, "#0f172a");
  ctx.fillStyle = gradient;
  ctx.fillRect(0, 0, 960, 720);
  ctx.fillStyle = "#64748b";
  ctx.beginPath();
  ctx.arc(480, 280, 110, 0, Math.PI * 2);
  ctx.fill();
  ctx.beginPath();
  ctx.ellipse(480, 540, 210, 150, 0, 0, Math.PI * 2);
  ctx.fill();
  ctx.textAlign = "center";
  ctx.fillStyle = "#ffffff";
  ctx.font = `bold 24px ${UI_FONT}`;
  ctx.fillText("Mobile Camera Photo \u00b7 Embedded GPS Coordinates", 480, 620);
  ctx.font = "15px monospace";
  ctx.fillStyle = "#94a3b8";
  ctx.fillText(
    "EXIF Metadata: Apple iPhone 16 Pro \u00b7 GPS 37.7749\u00b0 N, 122.4194\u00b0 W \u00b7 ISO 100",
    480,
    655,
  );
  const blob = await encode(canvas, "image/jpeg");
  releaseCanvas(canvas);
  return blob ? new File([blob], SAMPLE_PHOTO_NAME, { type: "image/jpeg" }) : null;
}

/** Which sample the page address asks for: `sample` wins over `samplePhoto`; only "1" counts. */
export function sampleFromQuery(search: string): "statement" | "photo" | null {
  const query = new URLSearchParams(search);
  if (query.get("sample") === "1") return "statement";
  if (query.get("samplePhoto") === "1") return "photo";
  return null;
}
