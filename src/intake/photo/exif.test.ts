import { afterEach, describe, expect, it, vi } from "vitest";
import {
  concat,
  exifSegment,
  jpeg,
  segment,
  text,
  xmpSegment,
  type Entry,
} from "./fixtures/jpegBytes";
import {
  app1MentionsLocation,
  exifHasGpsDirectory,
  extractExifChunk,
  hasLocationData,
  readExifOrientation,
  sanitizeExifChunk,
} from "./exif";

const ORIENTATION = (value: number): Entry => [274, 3, 1, value];
const MAKE: Entry = [271, 2, 4, 0x41424300];
const GPS_POINTER: Entry = [34853, 4, 1, 0x100];

afterEach(() => vi.restoreAllMocks());

describe("EXIF orientation", () => {
  it.each([
    ["little-endian", jpeg([exifSegment({ little: true, entries: [MAKE, ORIENTATION(6)] })]), 6],
    ["big-endian", jpeg([exifSegment({ entries: [ORIENTATION(8)] })]), 8],
    ["value taken as stored", jpeg([exifSegment({ entries: [ORIENTATION(42)] })]), 42],
    ["no Exif segment", jpeg([]), 1],
    [
      "XMP first, Exif second",
      jpeg([xmpSegment("x"), exifSegment({ entries: [ORIENTATION(3)] })]),
      3,
    ],
    [
      "Exif without Orientation, then one with",
      jpeg([exifSegment({ entries: [MAKE] }), exifSegment({ entries: [ORIENTATION(6)] })]),
      6,
    ],
    ["Exif only after the scan", jpeg([], [exifSegment({ entries: [ORIENTATION(6)] })]), 1],
    [
      "IFD0 past the end",
      jpeg([exifSegment({ entries: [ORIENTATION(6)], ifd0Offset: 0xfffff })]),
      1,
    ],
    ["not a JPEG", new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 0]), 1],
    ["fewer than 4 bytes", new Uint8Array([0xff, 0xd8, 0xff]), 1],
  ])("%s gives %i", (_name, bytes, expected) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(readExifOrientation(bytes)).toBe(expected);
    expect(warn).not.toHaveBeenCalled();
  });

  it("an offset field past the end gives 1 with the warning", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const cut = concat([0xff, 0xd8, 0xff, 0xe1, 0, 0x10], text("Exif\0\0"), [0x49, 0x49, 42, 0]);
    expect(readExifOrientation(cut)).toBe(1);
    expect(warn).toHaveBeenCalledWith("EXIF orientation read skipped:", expect.any(RangeError));
  });
});

describe("location hints and the kept segment", () => {
  it.each([
    [
      "GPS in an XMP packet",
      jpeg([xmpSegment("<exif:GPSLatitude>37,46N</exif:GPSLatitude>")]),
      true,
    ],
    ["Latitude as text", jpeg([xmpSegment("Latitude 37.7")]), true],
    ["GPS after the scan", jpeg([], [xmpSegment("GPS")]), false],
    ["gps in lower case", jpeg([xmpSegment("gps")]), false],
    ["a GPS pointer into nothing", jpeg([exifSegment({ entries: [GPS_POINTER] })]), false],
  ])("%s → %s", (_name, bytes, expected) => {
    expect(hasLocationData(bytes)).toBe(expected);
  });

  it.each([true, false])(
    "a binary GPS directory (little-endian %s) counts, without any word",
    (little) => {
      const bytes = jpeg([exifSegment({ little, entries: [MAKE, ORIENTATION(6)], gps: true })]);
      expect(app1MentionsLocation(bytes)).toBe(false);
      expect(exifHasGpsDirectory(bytes)).toBe(true);
      expect(readExifOrientation(bytes)).toBe(6);
    },
  );

  it("keeps the first APP1 segment whole, XMP or Exif", () => {
    const xmp = xmpSegment("first");
    const exif = exifSegment({ entries: [ORIENTATION(6)] });
    expect(extractExifChunk(jpeg([segment(0xe0, [1, 2]), xmp, exif]))).toEqual(xmp);
    expect(extractExifChunk(jpeg([exif]))).toEqual(exif);
    expect(extractExifChunk(jpeg([]))).toBeNull();
    expect(extractExifChunk(new Uint8Array([1, 2, 3, 4, 5]))).toBeNull();
  });

  it("cuts a segment that runs past the end of the data", () => {
    const data = concat([0xff, 0xd8, 0xff, 0xe1, 0x01, 0x00], text("Exif\0\0"));
    expect(extractExifChunk(data)).toEqual(data.subarray(2));
  });
});

describe("sanitising the kept segment", () => {
  const thumbnail = new Uint8Array([0xff, 0xd8, 0xff, 0xdb, 1, 2, 3, 4, 0xff, 0xd9]);

  it.each([true, false])(
    "little-endian %s: Orientation 1, thumbnail gone, rest identical",
    (little) => {
      const chunk = exifSegment({
        little,
        entries: [MAKE, ORIENTATION(6), GPS_POINTER],
        thumbnail,
      });
      const kept = chunk.slice();
      const safe = sanitizeExifChunk(chunk)!;
      expect(chunk).toEqual(kept);
      const view = new DataView(safe.buffer);
      const t = 10;
      const d = t + 8;
      expect(view.getUint16(d + 2 + 12 + 8, little)).toBe(1);
      const next = d + 2 + 12 * 3;
      expect(view.getUint32(next, little)).toBe(0);
      const thumbAt = safe.length - thumbnail.length;
      expect([...safe.subarray(thumbAt)].every((b) => b === 0)).toBe(true);
      const changed = new Set<number>();
      for (let i = 0; i < 2; i++) changed.add(d + 2 + 12 + 8 + i);
      for (let i = 0; i < 4; i++) changed.add(next + i);
      for (let i = thumbAt; i < safe.length; i++) changed.add(i);
      for (let i = 0; i < safe.length; i++) {
        if (!changed.has(i)) expect(safe[i], `byte ${i}`).toBe(chunk[i]);
      }
    },
  );

  it("a segment without thumbnail or orientation passes unchanged", () => {
    const chunk = exifSegment({ entries: [MAKE] });
    expect(sanitizeExifChunk(chunk)).toEqual(chunk);
  });

  it.each([
    ["an XMP segment", xmpSegment("tiff:Orientation 6")],
    ["a truncated segment", exifSegment({ entries: [ORIENTATION(6)] }).subarray(0, 20)],
    ["IFD0 past the end", exifSegment({ entries: [ORIENTATION(6)], ifd0Offset: 0x7fff })],
    ["Orientation stored as LONG", exifSegment({ entries: [[274, 4, 1, 6]] })],
    ["an APP0 segment", segment(0xe0, text("JFIF\0\x01\x02\0\0\x01\0\x01\0\0"))],
  ])("%s is refused with a warning", (_name, chunk) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(sanitizeExifChunk(chunk)).toBeNull();
    expect(warn).toHaveBeenCalledTimes(1);
  });
});

describe("maker notes in the kept segment", () => {
  // Big-endian TIFF: IFD0 → Exif IFD → one MakerNote of 8 bytes standing in for a preview.
  function withMakerNote(): Uint8Array {
    const tiff = new Uint8Array(52);
    const view = new DataView(tiff.buffer);
    tiff.set([0x4d, 0x4d, 0, 42, 0, 0, 0, 8]);
    view.setUint16(8, 1);
    view.setUint16(10, 0x8769);
    view.setUint16(12, 4);
    view.setUint32(14, 1);
    view.setUint32(18, 26);
    view.setUint32(22, 0);
    view.setUint16(26, 1);
    view.setUint16(28, 0x927c);
    view.setUint16(30, 7);
    view.setUint32(32, 8);
    view.setUint32(36, 44);
    view.setUint32(40, 0);
    tiff.set(text("PREVIEW!"), 44);
    const body = concat(text("Exif\0\0"), tiff);
    return concat([0xff, 0xe1, (body.length + 2) >> 8, (body.length + 2) & 0xff], body);
  }

  it("zeroes the maker note's bytes and keeps everything else", () => {
    const chunk = withMakerNote();
    const safe = sanitizeExifChunk(chunk)!;
    const noteAt = 10 + 44;
    expect([...safe.subarray(noteAt, noteAt + 8)]).toEqual(new Array(8).fill(0));
    expect([...safe.subarray(0, noteAt)]).toEqual([...chunk.subarray(0, noteAt)]);
    expect(new TextDecoder().decode(chunk.subarray(noteAt, noteAt + 8))).toBe("PREVIEW!");
  });
});
