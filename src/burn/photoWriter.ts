// Writes the sanitized photo: re-encoded from its painted raster, so nothing of the source
// file's bytes (its metadata included) is carried over.
import type { RedactionBox } from "../model/records";
import { releaseCanvas } from "../foundation/canvas";
import { applyRedactionsToCanvas } from "./painter";

const PHOTO_QUALITY = 0.95;

export interface DecodedPhoto {
  naturalWidth?: number;
  naturalHeight?: number;
  width: number;
  height: number;
}

/** Draws the photo at its natural size, paints the boxes and encodes the result anew. */
export async function burnImage(
  photo: CanvasImageSource & DecodedPhoto,
  boxes: readonly RedactionBox[],
  mediaType = "image/png",
): Promise<Blob> {
  const width = photo.naturalWidth || photo.width;
  const height = photo.naturalHeight || photo.height;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  try {
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    if (!ctx) throw new Error("Could not get 2D canvas context");
    ctx.drawImage(photo, 0, 0, width, height);
    applyRedactionsToCanvas(canvas, boxes);
    const blob = await new Promise<Blob | null>((resolve) =>
      canvas.toBlob(resolve, mediaType, PHOTO_QUALITY),
    );
    if (!blob) throw new Error("Canvas blob generation failed");
    return blob;
  } finally {
    releaseCanvas(canvas);
  }
}
