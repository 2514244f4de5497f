// The Exif metadata of a JPEG, read and made safe over the segment walk: orientation,
// location hints, the kept Exif segment and its sanitised copy. Pure byte work.
import { MARKER_APP1, forEachJpegSegment, segmentBytes } from "./jpegSegments";

const TAG_ORIENTATION = 274;
const TAG_STRIP_OFFSETS = 273;
const TAG_STRIP_BYTE_COUNTS = 279;
const TAG_THUMBNAIL_OFFSET = 513;
const TAG_THUMBNAIL_LENGTH = 514;
const TAG_GPS_DIRECTORY = 34853;
const EXIF_HEADER = [0x45, 0x78, 0x69, 0x66, 0x00, 0x00];

function hasExifHeader(bytes: Uint8Array, p: number): boolean {
  if (bytes.length < p + 10) return false;
  return EXIF_HEADER.every((value, i) => bytes[p + 4 + i] === value);
}

/** The EXIF orientation, 1 when there is none; a later Exif segment may supply it. */
export function readExifOrientation(bytes: Uint8Array): number {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let orientation = 1;
  try {
    forEachJpegSegment(bytes, (marker, p) => {
      if (marker !== MARKER_APP1 || !hasExifHeader(bytes, p)) return true;
      const t = p + 10;
      const little = view.getUint16(t) === 0x4949;
      const d = t + view.getUint32(t + 4, little);
      if (d + 2 > bytes.length) return false;
      const count = view.getUint16(d, little);
      for (let k = 0; k < count; k++) {
        const e = d + 2 + 12 * k;
        if (e + 12 > bytes.length) break;
        if (view.getUint16(e, little) === TAG_ORIENTATION) {
          orientation = view.getUint16(e + 8, little);
          return false;
        }
      }
      return true;
    });
  } catch (error) {
    console.warn("EXIF orientation read skipped:", error);
    return 1;
  }
  return orientation;
}

/** Whether any APP1 segment (Exif or XMP) mentions location as text ("GPS", "Latitude"). */
export function app1MentionsLocation(bytes: Uint8Array): boolean {
  const latin1 = new TextDecoder("latin1");
  let found = false;
  forEachJpegSegment(bytes, (marker, p, length) => {
    if (marker !== MARKER_APP1) return true;
    const text = latin1.decode(segmentBytes(bytes, p, length));
    found = text.includes("GPS") || text.includes("Latitude");
    return !found;
  });
  return found;
}

/**
 * Whether an Exif segment links a non-empty GPS directory from IFD0. Cameras and phones write
 * location this way, in binary, without any of the words the text test looks for.
 */
export function exifHasGpsDirectory(bytes: Uint8Array): boolean {
  let found = false;
  forEachJpegSegment(bytes, (marker, p) => {
    if (marker !== MARKER_APP1 || !hasExifHeader(bytes, p)) return true;
    try {
      const tiff = new TiffReader(bytes, p + 10);
      const ifd0 = tiff.directory(tiff.u32(tiff.at(4)));
      const entry = ifd0.entries.find((e) => tiff.u16(e) === TAG_GPS_DIRECTORY);
      if (entry !== undefined) found = tiff.directory(tiff.u32(entry + 8)).entries.length > 0;
    } catch {
      // a directory that cannot be walked says nothing either way; the text test still runs
    }
    return !found;
  });
  return found;
}

/** Location data in the photo's metadata, written as text or as an Exif GPS directory. */
export function hasLocationData(bytes: Uint8Array): boolean {
  return app1MentionsLocation(bytes) || exifHasGpsDirectory(bytes);
}

/** A copy of the first APP1 segment whole, or null when there is none before the scan. */
export function extractExifChunk(bytes: Uint8Array): Uint8Array | null {
  try {
    let chunk: Uint8Array | null = null;
    forEachJpegSegment(bytes, (marker, p, length) => {
      if (marker !== MARKER_APP1) return true;
      chunk = segmentBytes(bytes, p, length).slice();
      return false;
    });
    return chunk;
  } catch (error) {
    console.warn("extractExifChunk error:", error);
    return null;
  }
}

class ExifFormatError extends Error {
  override name = "ExifFormatError";
}

/** Bounds-checked reads of one TIFF structure, offsets counted from its header. */
class TiffReader {
  readonly view: DataView;
  readonly little: boolean;
  constructor(
    readonly bytes: Uint8Array,
    readonly start: number,
  ) {
    this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const order = this.u16raw(start);
    if (order !== 0x4949 && order !== 0x4d4d) throw new ExifFormatError("no TIFF byte order");
    this.little = order === 0x4949;
    if (this.u16(start + 2) !== 42) throw new ExifFormatError("no TIFF magic number");
  }
  private check(at: number, size: number): void {
    if (at < this.start || at + size > this.bytes.length) {
      throw new ExifFormatError(`offset ${at - this.start} lies outside the segment`);
    }
  }
  private u16raw(at: number): number {
    this.check(at, 2);
    return this.view.getUint16(at);
  }
  u16(at: number): number {
    this.check(at, 2);
    return this.view.getUint16(at, this.little);
  }
  u32(at: number): number {
    this.check(at, 4);
    return this.view.getUint32(at, this.little);
  }
  setU16(at: number, value: number): void {
    this.check(at, 2);
    this.view.setUint16(at, value, this.little);
  }
  setU32(at: number, value: number): void {
    this.check(at, 4);
    this.view.setUint32(at, value, this.little);
  }
  /** An absolute position for an offset from the TIFF header. */
  at(offset: number): number {
    return this.start + offset;
  }
  /** The entries of the directory at `offset` and the position of its next-directory link. */
  directory(offset: number): { entries: number[]; next: number } {
    const d = this.at(offset);
    const count = this.u16(d);
    const entries = Array.from({ length: count }, (_, k) => d + 2 + 12 * k);
    const next = d + 2 + 12 * count;
    this.check(d, 2 + 12 * count + 4);
    return { entries, next };
  }
  /** The whole-number values of a SHORT or LONG entry, inline or out of line. */
  values(entry: number): number[] {
    const type = this.u16(entry + 2);
    const count = this.u32(entry + 4);
    const size = type === 3 ? 2 : type === 4 ? 4 : 0;
    if (size === 0) throw new ExifFormatError(`unexpected type ${type} for an offset tag`);
    if (count > 65535) throw new ExifFormatError("implausible value count");
    const base = count * size <= 4 ? entry + 8 : this.at(this.u32(entry + 8));
    return Array.from({ length: count }, (_, i) =>
      size === 2 ? this.u16(base + 2 * i) : this.u32(base + 4 * i),
    );
  }
  zero(from: number, length: number): void {
    this.check(from, length);
    this.bytes.fill(0, from, from + length);
  }
}

const TAG_EXIF_IFD = 0x8769;
const TAG_MAKER_NOTE = 0x927c;

/**
 * Maker notes are private camera blocks; several makers store a full preview JPEG of the
 * unredacted photo in them. Their bytes are zeroed (the entry stays, so offsets stay valid).
 */
function zeroMakerNote(tiff: TiffReader, ifd0Entries: number[]): void {
  const exifEntry = ifd0Entries.find((e) => tiff.u16(e) === TAG_EXIF_IFD);
  if (exifEntry === undefined) return;
  const [exifOffset] = tiff.values(exifEntry);
  if (exifOffset === undefined) return;
  for (const entry of tiff.directory(exifOffset).entries) {
    if (tiff.u16(entry) !== TAG_MAKER_NOTE) continue;
    const length = tiff.u32(entry + 4);
    tiff.zero(length <= 4 ? entry + 8 : tiff.at(tiff.u32(entry + 8)), length);
  }
}

function zeroThumbnail(tiff: TiffReader, ifd1Offset: number): void {
  const { entries } = tiff.directory(ifd1Offset);
  const tagged = new Map(entries.map((e) => [tiff.u16(e), e]));
  const pairs: [number, number][] = [
    [TAG_THUMBNAIL_OFFSET, TAG_THUMBNAIL_LENGTH],
    [TAG_STRIP_OFFSETS, TAG_STRIP_BYTE_COUNTS],
  ];
  for (const [offsetTag, lengthTag] of pairs) {
    const offsetEntry = tagged.get(offsetTag);
    const lengthEntry = tagged.get(lengthTag);
    if (offsetEntry === undefined || lengthEntry === undefined) continue;
    const offsets = tiff.values(offsetEntry);
    const lengths = tiff.values(lengthEntry);
    offsets.forEach((offset, i) => tiff.zero(tiff.at(offset), lengths[i] ?? 0));
  }
}

/**
 * A copy of a kept Exif segment that is safe to join to upright, redacted pixels: Orientation
 * set to 1 (the pixels were already turned), the IFD1 thumbnail, a small picture of the
 * unredacted photo, zeroed and unlinked, and the maker note zeroed. The kept segment itself is never changed. Null, with
 * a warning, when the segment is not an Exif segment this code can walk completely.
 */
export function sanitizeExifChunk(chunk: Uint8Array): Uint8Array | null {
  try {
    if (chunk.length < 18 || chunk[0] !== 0xff || chunk[1] !== MARKER_APP1) {
      throw new ExifFormatError("not an APP1 segment");
    }
    if (((chunk[2] << 8) | chunk[3]) + 2 !== chunk.length) {
      throw new ExifFormatError("segment length does not match its bytes");
    }
    if (!hasExifHeader(chunk, 0)) throw new ExifFormatError("not an Exif segment");
    const copy = chunk.slice();
    const tiff = new TiffReader(copy, 10);
    const ifd0 = tiff.directory(tiff.u32(tiff.at(4)));
    for (const entry of ifd0.entries) {
      if (tiff.u16(entry) !== TAG_ORIENTATION) continue;
      if (tiff.u16(entry + 2) !== 3 || tiff.u32(entry + 4) !== 1) {
        throw new ExifFormatError("Orientation entry is not one SHORT");
      }
      tiff.setU16(entry + 8, 1);
    }
    zeroMakerNote(tiff, ifd0.entries);
    const ifd1Offset = tiff.u32(ifd0.next);
    if (ifd1Offset !== 0) {
      zeroThumbnail(tiff, ifd1Offset);
      tiff.setU32(ifd0.next, 0);
    }
    return copy;
  } catch (error) {
    console.warn("Kept camera metadata could not be sanitised and is left out:", error);
    return null;
  }
}
