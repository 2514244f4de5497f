import { releaseCanvas } from "../../foundation/canvas";
import {
  ImageTooLargeError,
  exceedsDecodeLimit,
  fitWithinCanvasLimits,
  type PhotoScaledDown,
} from "../canvasLimits";
import { isHeicFile, readDeclaredSize, type PixelSize } from "./imageHeader";
import { hasLocationData, readExifOrientation, sanitizeExifChunk } from "./exif";
import { insertAfterStartOfImage, isJpeg } from "./jpegSegments";
import type { PhotoScrubResult } from "../loadSequence";

export { extractExifChunk, readExifOrientation } from "./exif";

const JPEG_QUALITY = 0.94;
const DECODED_URL_LIFETIME_MS = 30_000;
/** Enough to reach the frame header past the largest metadata segments cameras write. */
const HEADER_PROBE_BYTES = 1 << 20;

type Heic2any = typeof import("heic2any").default;
let heic2anyLoading: Promise<Heic2any> | null = null;

/** The HEIC decoder is large; it is fetched the first time a HEIC photo is opened. */
function loadHeic2any(): Promise<Heic2any> {
  if (!heic2anyLoading) {
    heic2anyLoading = import("heic2any").then((module) => module.default);
    // a failed fetch (offline before the chunk was cached) may succeed on the next photo
    heic2anyLoading.catch(() => (heic2anyLoading = null));
  }
  return heic2anyLoading;
}

/** A JPEG for HEIC and HEIF input; any other input, or a failed conversion, as it came. */
export async function convertHeicToJpeg(file: Blob & { name?: string }): Promise<Blob> {
  if (!isHeicFile(file)) return file;
  try {
    const heic2any = await loadHeic2any();
    const converted = await heic2any({ blob: file, toType: "image/jpeg", quality: JPEG_QUALITY });
    return Array.isArray(converted) ? converted[0] : converted;
  } catch (error) {
    console.warn("heic2any conversion fallback", error);
    return file;
  }
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = (event) => reject(event);
    image.src = src;
  });
}

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = (event) => reject(new Error(`FileReader failed: ${String(event)}`));
    reader.readAsDataURL(blob);
  });
}

function naturalSize(image: HTMLImageElement): PixelSize {
  return {
    width: image.naturalWidth || image.width,
    height: image.naturalHeight || image.height,
  };
}

/**
 * An image element for the Blob. The object URL is cheap and tried first; a data URL only
 * after it fails. An element beyond the decode limit is refused before its pixels are drawn.
 */
export async function decodeImageBlob(blob: Blob): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(blob);
  let image: HTMLImageElement;
  try {
    image = await loadImage(url);
    setTimeout(() => {
      try {
        URL.revokeObjectURL(url);
      } catch {
        // the element keeps its pixels; a failed revoke only costs memory until unload
      }
    }, DECODED_URL_LIFETIME_MS);
  } catch {
    try {
      URL.revokeObjectURL(url);
    } catch {
      // as above
    }
    const dataUrl = await readAsDataUrl(blob);
    try {
      image = await loadImage(dataUrl);
    } catch (event) {
      throw new Error(`Failed to decode image: ${String(event)}`);
    }
  }
  const size = naturalSize(image);
  if (exceedsDecodeLimit(size)) throw new ImageTooLargeError(size);
  return image;
}

function encodeJpeg(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", JPEG_QUALITY));
}

/** Orientations 5 to 8 store the picture on its side. */
function turnedSize(size: PixelSize, orientation: number): PixelSize {
  return orientation >= 5 && orientation <= 8 ? { width: size.height, height: size.width } : size;
}

/** A 2 × 1 JPEG tagged with orientation 6; an engine that honours the tag shows it 1 × 2. */
async function sidewaysProbe(): Promise<Blob | null> {
  const canvas = document.createElement("canvas");
  canvas.width = 2;
  canvas.height = 1;
  const context = canvas.getContext("2d");
  if (!context) return null;
  context.fillRect(0, 0, 2, 1);
  const plain = await encodeJpeg(canvas);
  releaseCanvas(canvas);
  if (!plain) return null;
  // "Exif\0\0", a big-endian TIFF header, IFD0 with the single entry Orientation = 6.
  const payload = [
    0x45, 0x78, 0x69, 0x66, 0, 0, 0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
    0, 6, 0, 0, 0, 0, 0, 0,
  ];
  const length = payload.length + 2;
  const segment = new Uint8Array([0xff, 0xe1, length >> 8, length & 0xff, ...payload]);
  const bytes = insertAfterStartOfImage(new Uint8Array(await plain.arrayBuffer()), segment);
  return new Blob([bytes as BlobPart], { type: "image/jpeg" });
}

let engineUprightProbe: Promise<boolean> | null = null;

/**
 * Whether image elements come out of the decoder already turned by their EXIF orientation
 * (Chromium and WebKit do). Asked once; turning such pixels again would put them on their side.
 */
export function engineDecodesUpright(): Promise<boolean> {
  engineUprightProbe ??= (async () => {
    try {
      const probe = await sidewaysProbe();
      if (!probe) return false;
      const image = await decodeImageBlob(probe);
      return image.naturalWidth === 1 && image.naturalHeight === 2;
    } catch {
      return false;
    }
  })();
  return engineUprightProbe;
}

/** The declared pixel size, when the header can be read without decoding. */
async function declaredSize(blob: Blob): Promise<PixelSize | null> {
  const head = new Uint8Array(await blob.slice(0, HEADER_PROBE_BYTES).arrayBuffer());
  return readDeclaredSize(head);
}

/** A re-encoded photo, and its sizes when it was scaled down to fit the canvas limits. */
interface Reencoded {
  blob: Blob;
  scaledDown?: PhotoScaledDown;
}

function reencoded(blob: Blob, from: PixelSize, to: PixelSize): Reencoded {
  const scaled = to.width < from.width || to.height < from.height;
  return scaled ? { blob, scaledDown: { from, to } } : { blob };
}

async function reencodeWithBitmap(blob: Blob): Promise<Reencoded | null> {
  let bitmap: ImageBitmap | null = null;
  const canvas = document.createElement("canvas");
  try {
    let upright: PixelSize;
    let size: PixelSize;
    try {
      bitmap = await createImageBitmap(blob, { imageOrientation: "from-image" });
      upright = { width: bitmap.width, height: bitmap.height };
      size = fitWithinCanvasLimits(upright);
      canvas.width = size.width;
      canvas.height = size.height;
      const context = canvas.getContext("2d");
      if (!context) return null;
      context.imageSmoothingQuality = "high";
      context.drawImage(bitmap, 0, 0, size.width, size.height);
    } catch (error) {
      console.warn("createImageBitmap from-image fallback:", error);
      return null;
    }
    const encoded = await encodeJpeg(canvas);
    return encoded && encoded.size > 0 ? reencoded(encoded, upright, size) : null;
  } finally {
    bitmap?.close();
    releaseCanvas(canvas);
  }
}

async function reencodeByHand(blob: Blob, orientation: number): Promise<Reencoded> {
  const canvas = document.createElement("canvas");
  try {
    const image = await decodeImageBlob(blob);
    const effective = (await engineDecodesUpright()) ? 1 : orientation;
    const stored = naturalSize(image);
    const upright = turnedSize(stored, effective === 6 || effective === 8 ? 6 : 1);
    const size = fitWithinCanvasLimits(upright);
    const scale = size.width / upright.width;
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (!context) return { blob };
    context.imageSmoothingQuality = "high";
    if (effective === 6) {
      context.translate(canvas.width, 0);
      context.rotate(Math.PI / 2);
    } else if (effective === 8) {
      context.translate(0, canvas.height);
      context.rotate(-Math.PI / 2);
    } else if (effective === 3) {
      context.translate(canvas.width, canvas.height);
      context.rotate(Math.PI);
    }
    context.scale(scale, scale);
    context.drawImage(image, 0, 0, stored.width, stored.height);
    const encoded = await encodeJpeg(canvas);
    return encoded ? reencoded(encoded, upright, size) : { blob };
  } catch (error) {
    console.warn("Manual canvas rotation fallback:", error);
    return { blob };
  } finally {
    releaseCanvas(canvas);
  }
}

/** What `reencodeUpright` makes, with the sizes it scaled between when it scaled the photo down. */
async function reencode(blob: Blob, orientation: number): Promise<Reencoded> {
  try {
    const size = await declaredSize(blob);
    if (size && exceedsDecodeLimit(turnedSize(size, orientation))) {
      console.warn("Manual canvas rotation fallback:", new ImageTooLargeError(size));
      return { blob };
    }
  } catch {
    // an unreadable header is left to the decoders, which report their own failure
  }
  if (typeof createImageBitmap === "function") {
    const encoded = await reencodeWithBitmap(blob);
    if (encoded) return encoded;
  }
  return reencodeByHand(blob, orientation);
}

/**
 * The photo upright as a new JPEG, which carries no metadata; scaled down when it exceeds the
 * canvas limits. The input itself when re-encoding is impossible.
 */
export async function reencodeUpright(blob: Blob, orientation: number): Promise<Blob> {
  return (await reencode(blob, orientation)).blob;
}

/** Converts HEIC, reads orientation and location hints, and re-encodes the photo upright. */
export async function scrubPhotoMetadata(
  file: Blob & { name?: string },
): Promise<PhotoScrubResult> {
  const converted = await convertHeicToJpeg(file);
  let orientation = 1;
  let hasGpsData = false;
  try {
    const bytes = new Uint8Array(await converted.arrayBuffer());
    orientation = readExifOrientation(bytes);
    hasGpsData = hasLocationData(bytes);
  } catch (error) {
    console.warn("Metadata parsing pass skipped:", error);
  }
  const { blob: cleanBlob, scaledDown } = await reencode(converted, orientation);
  return scaledDown ? { cleanBlob, hasGpsData, scaledDown } : { cleanBlob, hasGpsData };
}

/**
 * The JPEG with the kept camera metadata right after its start-of-image marker, in its
 * sanitised form (no thumbnail, Orientation 1). Anything that is not a JPEG, or a segment that
 * cannot be sanitised, gives the Blob unchanged.
 */
export async function injectExifChunk(blob: Blob, chunk: Uint8Array): Promise<Blob> {
  try {
    const bytes = new Uint8Array(await blob.arrayBuffer());
    if (!isJpeg(bytes)) return blob;
    const safe = sanitizeExifChunk(chunk);
    if (!safe) return blob;
    return new Blob([insertAfterStartOfImage(bytes, safe) as BlobPart], { type: "image/jpeg" });
  } catch (error) {
    console.warn("injectExifChunk error:", error);
    return blob;
  }
}
