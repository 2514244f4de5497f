// The JPEG segment walk. Pure byte work: no DOM, no Blob.
//
// A JPEG is FF D8 followed by segments: FF, a marker byte, a 16-bit big-endian length that
// counts itself and the payload. The walk stops at start of scan (DA); it never reads the
// compressed image data.

export const MARKER_APP1 = 0xe1;
const MARKER_SOS = 0xda;

export function isJpeg(bytes: Uint8Array): boolean {
  return bytes.length >= 4 && bytes[0] === 0xff && bytes[1] === 0xd8;
}

/**
 * Calls `visit` with each segment's marker, its position (the FF byte) and its length field,
 * until start of scan, a position without FF, fewer than five bytes left, or `visit` says stop.
 */
export function forEachJpegSegment(
  bytes: Uint8Array,
  visit: (marker: number, position: number, length: number) => boolean | void,
): void {
  if (!isJpeg(bytes)) return;
  let p = 2;
  while (p + 4 < bytes.length && bytes[p] === 0xff) {
    const marker = bytes[p + 1];
    if (marker === MARKER_SOS) return;
    const length = (bytes[p + 2] << 8) | bytes[p + 3];
    if (visit(marker, p, length) === false) return;
    p += 2 + length;
  }
}

/** The bytes of one segment from its FF byte, marker and length included, cut at the end. */
export function segmentBytes(bytes: Uint8Array, p: number, length: number): Uint8Array {
  return bytes.subarray(p, Math.min(bytes.length, p + length + 2));
}

/** The JPEG with `chunk` standing right after its start-of-image marker. */
export function insertAfterStartOfImage(jpeg: Uint8Array, chunk: Uint8Array): Uint8Array {
  const out = new Uint8Array(jpeg.length + chunk.length);
  out.set(jpeg.subarray(0, 2), 0);
  out.set(chunk, 2);
  out.set(jpeg.subarray(2), 2 + chunk.length);
  return out;
}
