// The size a picture's own codestream gives itself, which is the size the PDF library decodes it
// at, whatever the image dictionary says: a JPEG's frame header (or the line count of a DNL
// marker after its first scan), a JPEG 2000 codestream's SIZ marker and a JP2's image header,
// a JBIG2 page's information segment. Only the header is read, from the first bytes.

export interface PictureSize {
  width: number;
  height: number;
}

/**
 * What a header says: the size; "more" where the bytes at hand end before the header does and
 * more of the stream is to come; null where the stream carries no size it can be decoded at.
 */
export type HeaderReading = PictureSize | "more" | null;

export type CodestreamKind = "jpeg" | "jpx" | "jbig2";

export const pixelsOf = (size: PictureSize) => size.width * size.height;

const largest = (sizes: PictureSize[]): PictureSize | null =>
  sizes.reduce<PictureSize | null>(
    (most, size) => (!most || pixelsOf(size) > pixelsOf(most) ? size : most),
    null,
  );

const u16 = (data: Uint8Array, at: number) => (data[at] << 8) | data[at + 1];
const u32 = (data: Uint8Array, at: number) =>
  ((data[at] << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3]) >>> 0;

/** A marker the library's JPEG reader takes for one: 0xFFC0 to 0xFFFE. */
const isMarker = (data: Uint8Array, at: number) =>
  at + 1 < data.length && data[at] === 0xff && data[at + 1] >= 0xc0 && data[at + 1] <= 0xfe;

/** Where the first marker the library accepts lies from `from` on, or -1. */
function nextMarker(data: Uint8Array, from: number): number {
  for (let at = Math.max(0, from); at + 1 < data.length; at++) {
    if (isMarker(data, at)) return at;
  }
  return -1;
}

/** SOF0 to SOF15: every frame header, of any coding the format names. */
const isFrame = (marker: number) =>
  marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;

/**
 * The JPEG's frame size, its markers walked as the library walks them: from the first SOI in
 * the data, an APPn or COM segment whose length lands on no marker resumed at the next marker
 * inside it, quantisation and Huffman tables stepped over by what they hold, and data that is
 * no marker skipped to the next one. A DNL marker ending the first scan sets the frame's line
 * count (the library decodes again at that count), so the larger of the two is taken.
 */
export function jpegFrameSize(data: Uint8Array, complete: boolean): HeaderReading {
  const start = data.findIndex((byte, i) => byte === 0xff && data[i + 1] === 0xd8);
  if (start < 0) return complete ? null : "more";
  const frames: PictureSize[] = [];
  const endOfData = () => (frames.length > 0 ? largest(frames) : complete ? null : "more");
  let at = start + 2;
  let last = start;
  for (;;) {
    // Every step moves on, however the data resyncs.
    if (at <= last) at = last + 1;
    last = at;
    if (at + 2 > data.length) return endOfData();
    const marker = u16(data, at);
    at += 2;
    const code = marker & 0xff;
    const lengthThere = at + 2 <= data.length;
    if (marker === 0xffd9) return largest(frames);
    if (marker < 0xffc0) {
      // Not a marker: the library looks for the next one from a byte before it.
      const next = nextMarker(data, at - 3);
      if (next < 0) return endOfData();
      at = next;
    } else if (!lengthThere) {
      return endOfData();
    } else if ((code >= 0xe0 && code <= 0xef) || code === 0xfe) {
      const end = at + u16(data, at);
      if (end + 1 >= data.length) return endOfData();
      if (isMarker(data, end)) at = end;
      else {
        const next = nextMarker(data, at + 2);
        if (next < 0) return endOfData();
        at = next;
      }
    } else if (code === 0xdb) {
      const end = at + u16(data, at);
      let table = at + 2;
      while (table < end && table < data.length) {
        const precision = data[table] >> 4;
        if (precision > 1) return largest(frames);
        table += 1 + (precision === 0 ? 64 : 128);
      }
      at = table;
    } else if (isFrame(code)) {
      if (at + 8 > data.length) return endOfData();
      frames.push({ height: u16(data, at + 3), width: u16(data, at + 5) });
      // The library reads the frame by its components; any other coding by its length.
      at = code <= 0xc2 ? at + 8 + 3 * data[at + 7] : at + u16(data, at);
    } else if (code === 0xc4) {
      const length = u16(data, at);
      let table = at + 2;
      for (let read = 2; read < length;) {
        if (table + 17 > data.length) return endOfData();
        let values = 0;
        for (let i = 1; i <= 16; i++) values += data[table + i];
        table += 17 + values;
        read += 17 + values;
      }
      at = table;
    } else if (code === 0xdd || code === 0xdc) {
      at += 4;
    } else if (code === 0xda) {
      const frame = largest(frames);
      if (!frame) return null;
      const lines = linesAfterFirstScan(data, at + 6 + 2 * data[at + 2]);
      return lines > frame.height ? { width: frame.width, height: lines } : frame;
    } else if (code === 0xff) {
      // Fill bytes: the marker is the next pair.
      if (data[at] !== 0xff) at--;
    } else if (code < 0xd0 || code > 0xd8) {
      // A marker the library does not know ends its reading; other readers step over it.
      at += u16(data, at);
    }
  }
}

/** The line count a DNL marker gives right after the first scan's data, or 0. */
function linesAfterFirstScan(data: Uint8Array, from: number): number {
  for (let at = data.indexOf(0xff, from); at >= 0; at = data.indexOf(0xff, at + 1)) {
    const next = data[at + 1];
    // Stuffed zeros, restart markers and fill bytes belong to the scan.
    if (next === 0 || (next >= 0xd0 && next <= 0xd7) || next === 0xff) continue;
    return next === 0xdc && at + 6 <= data.length ? u16(data, at + 4) : 0;
  }
  return 0;
}

/** The image area a JPEG 2000 SIZ marker segment at `at` gives, or null. */
function sizSize(data: Uint8Array, at: number): HeaderReading {
  if (at + 24 > data.length) return "more";
  if (u16(data, at) !== 0xff4f || u16(data, at + 2) !== 0xff51) return null;
  const [x, y, xOffset, yOffset] = [8, 12, 16, 20].map((field) => u32(data, at + field));
  if (xOffset >= x || yOffset >= y) return null;
  return { width: x - xOffset, height: y - yOffset };
}

const JP2_SIGNATURE = [0, 0, 0, 0x0c, 0x6a, 0x50, 0x20, 0x20];
const boxType = (data: Uint8Array, at: number) =>
  String.fromCharCode(data[at], data[at + 1], data[at + 2], data[at + 3]);

/**
 * A JPEG 2000 picture's size: a raw codestream's SIZ marker, or in a JP2 file the larger of its
 * image header box and the SIZ of the codestream it contains.
 */
export function jpxSize(data: Uint8Array, complete: boolean): HeaderReading {
  const orMore = (reading: HeaderReading) => (reading === "more" && complete ? null : reading);
  if (data.length < 8) return complete ? null : "more";
  if (!JP2_SIGNATURE.every((byte, i) => data[i] === byte)) return orMore(sizSize(data, 0));
  const sizes: PictureSize[] = [];
  const within = (from: number, to: number): HeaderReading => {
    for (let at = from; at < to;) {
      if (at + 8 > data.length) return "more";
      let length = u32(data, at);
      let header = 8;
      if (length === 1) {
        if (at + 16 > data.length) return "more";
        length = u32(data, at + 8) * 2 ** 32 + u32(data, at + 12);
        header = 16;
      } else if (length === 0) length = to - at;
      if (length < header) return null;
      const type = boxType(data, at + 4);
      if (type === "jp2h") {
        const inner = within(at + header, Math.min(to, at + length));
        if (inner !== null) return inner;
      } else if (type === "ihdr") {
        if (at + header + 8 > data.length) return "more";
        sizes.push({ height: u32(data, at + header), width: u32(data, at + header + 4) });
      } else if (type === "jp2c") {
        const codestream = sizSize(data, at + header);
        if (codestream === "more") return codestream;
        return largest(codestream ? [...sizes, codestream] : sizes);
      }
      at += length;
    }
    return null;
  };
  const found = within(0, Number.MAX_SAFE_INTEGER);
  if (found === "more") return complete ? largest(sizes) : "more";
  return found ?? largest(sizes);
}

const JBIG2_FILE_HEADER = [0x97, 0x4a, 0x42, 0x32, 0x0d, 0x0a, 0x1a, 0x0a];
const JBIG2_PAGE_INFORMATION = 48;
const JBIG2_END_OF_STRIPE = 50;
const JBIG2_END_OF_FILE = 51;
/** The data length of a segment whose end is found only by decoding it. */
const JBIG2_UNKNOWN_LENGTH = 0xffffffff;

/**
 * A JBIG2 page's size from its page information segment, the segments before it stepped over
 * by their headers. A page whose height is left open (striped) is as tall as its stripes go.
 * A file header before the segments is dropped, as the library drops it.
 */
export function jbig2PageSize(data: Uint8Array, complete: boolean): HeaderReading {
  let at = 0;
  if (JBIG2_FILE_HEADER.every((byte, i) => data[i] === byte)) {
    at = data.length > 8 && (data[8] & 2) === 0 ? 13 : 9;
  }
  let width = 0;
  let height = 0;
  let stripes = 0;
  const found = () => (width > 0 ? { width, height: Math.max(height, stripes) } : null);
  const endOfData = () => (width > 0 || complete ? found() : "more");
  while (at < data.length) {
    if (at + 6 > data.length) return endOfData();
    const number = u32(data, at);
    const flags = data[at + 4];
    let referred = data[at + 5] >> 5;
    let field = at + 6;
    if (referred === 7) {
      if (at + 9 > data.length) return endOfData();
      referred = u32(data, at + 5) & 0x1fffffff;
      field = at + 9 + Math.ceil((referred + 1) / 8);
    } else if (referred > 4) {
      return found();
    }
    field += referred * (number <= 256 ? 1 : number <= 65536 ? 2 : 4);
    field += flags & 0x40 ? 4 : 1;
    if (field + 4 > data.length) return endOfData();
    const length = u32(data, field);
    const body = field + 4;
    const type = flags & 0x3f;
    if (type === JBIG2_PAGE_INFORMATION || type === JBIG2_END_OF_STRIPE) {
      if (body + (type === JBIG2_END_OF_STRIPE ? 4 : 8) > data.length) return endOfData();
      if (type === JBIG2_END_OF_STRIPE) stripes = Math.max(stripes, u32(data, body) + 1);
      else {
        width = Math.max(width, u32(data, body));
        const stated = u32(data, body + 4);
        if (stated !== 0xffffffff) height = Math.max(height, stated);
        // A page of known height needs no stripe to say it.
        if (stated !== 0xffffffff) return found();
      }
    }
    if (type === JBIG2_END_OF_FILE || length === JBIG2_UNKNOWN_LENGTH) return found();
    at = body + length;
  }
  return endOfData();
}

/** The size the codestream of `kind` gives itself. */
export function codestreamSize(
  kind: CodestreamKind,
  data: Uint8Array,
  complete: boolean,
): HeaderReading {
  if (kind === "jpeg") return jpegFrameSize(data, complete);
  if (kind === "jpx") return jpxSize(data, complete);
  return jbig2PageSize(data, complete);
}
