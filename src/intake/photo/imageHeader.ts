import { forEachJpegSegment, isJpeg } from "./jpegSegments";

// Reading a photo's pixel size from its header lets intake refuse a decompression bomb (a tiny
// file declaring billions of pixels) before any decoder allocates for it.

export type PhotoFormat = "jpeg" | "png" | "webp" | "heic";

const HEIF_BRANDS = new Set(["heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"]);

function ascii(bytes: Uint8Array, start: number, length: number): string {
  return String.fromCharCode(...bytes.subarray(start, start + length));
}

/** A file named or typed as HEIC/HEIF, as the converter decides. */
export function isHeicFile(file: { name?: string; type?: string }): boolean {
  const type = (file.type ?? "").toLowerCase();
  return type.includes("heic") || type.includes("heif") || /\.(heic|heif)$/i.test(file.name ?? "");
}

/**
 * The photo formats the studio opens, told by their first bytes (HEIC also by name or type,
 * as the converter decides). Anything else, a GIF, an SVG or a text file, gives null.
 */
export function sniffPhotoFormat(
  head: Uint8Array,
  file: { name?: string; type?: string } = {},
): PhotoFormat | null {
  if (head.length >= 3 && head[0] === 0xff && head[1] === 0xd8 && head[2] === 0xff) return "jpeg";
  if (head.length >= 8 && ascii(head, 0, 8) === "\x89PNG\r\n\x1a\n") return "png";
  if (head.length >= 12 && ascii(head, 0, 4) === "RIFF" && ascii(head, 8, 4) === "WEBP") {
    return "webp";
  }
  if (head.length >= 12 && ascii(head, 4, 4) === "ftyp" && HEIF_BRANDS.has(ascii(head, 8, 4))) {
    return "heic";
  }
  if (head.length > 0 && isHeicFile(file)) return "heic";
  return null;
}

export interface PixelSize {
  width: number;
  height: number;
}

function jpegSize(bytes: Uint8Array): PixelSize | null {
  let size: PixelSize | null = null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  forEachJpegSegment(bytes, (marker, p) => {
    const isFrame = marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker);
    if (!isFrame || p + 9 > bytes.length) return true;
    size = { height: view.getUint16(p + 5), width: view.getUint16(p + 7) };
    return false;
  });
  return size;
}

function webpSize(bytes: Uint8Array, view: DataView): PixelSize | null {
  const chunk = ascii(bytes, 12, 4);
  if (chunk === "VP8X" && bytes.length >= 30) {
    const w = bytes[24] | (bytes[25] << 8) | (bytes[26] << 16);
    const h = bytes[27] | (bytes[28] << 8) | (bytes[29] << 16);
    return { width: w + 1, height: h + 1 };
  }
  if (chunk === "VP8 " && bytes.length >= 30) {
    return { width: view.getUint16(26, true) & 0x3fff, height: view.getUint16(28, true) & 0x3fff };
  }
  if (chunk === "VP8L" && bytes.length >= 25) {
    const bits = view.getUint32(21, true);
    return { width: (bits & 0x3fff) + 1, height: ((bits >> 14) & 0x3fff) + 1 };
  }
  return null;
}

/** Pixel size as the header declares it (before any EXIF turn); null when not found. */
export function readDeclaredSize(bytes: Uint8Array): PixelSize | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (isJpeg(bytes)) return jpegSize(bytes);
  if (bytes.length >= 24 && ascii(bytes, 1, 3) === "PNG" && ascii(bytes, 12, 4) === "IHDR") {
    return { width: view.getUint32(16), height: view.getUint32(20) };
  }
  if (bytes.length >= 16 && ascii(bytes, 0, 4) === "RIFF" && ascii(bytes, 8, 4) === "WEBP") {
    return webpSize(bytes, view);
  }
  return null;
}
