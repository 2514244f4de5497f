// A stream's data through the filters the PDF library would run it through, read no further
// than asked: the header of a picture's codestream behind a Flate filter, or a content stream
// piece by piece, so that what a few kilobytes of Flate stand for is never held at once.

/** A filter this reading knows, with the parameter it needs. */
export type StreamFilter =
  | { name: "flate" }
  | { name: "lzw"; earlyChange: boolean }
  | { name: "asciiHex" }
  | { name: "ascii85" }
  | { name: "runLength" };

const FILTERS: Record<string, StreamFilter["name"]> = {
  FlateDecode: "flate",
  Fl: "flate",
  LZWDecode: "lzw",
  LZW: "lzw",
  ASCIIHexDecode: "asciiHex",
  AHx: "asciiHex",
  ASCII85Decode: "ascii85",
  A85: "ascii85",
  RunLengthDecode: "runLength",
  RL: "runLength",
};

/** The parameters of one filter that change what it makes. */
export interface FilterParameters {
  predictor?: number;
  earlyChange?: number;
}

/**
 * The filters, as this reading knows them, or null where one is another kind, or a Flate or
 * LZW filter carries a predictor (what it makes is left for the library alone to read).
 */
export function knownFilters(
  names: readonly string[],
  parameters: readonly (FilterParameters | null)[],
): StreamFilter[] | null {
  const filters: StreamFilter[] = [];
  for (const [i, name] of names.entries()) {
    const kind = FILTERS[name];
    const given = parameters[i] ?? {};
    if (!kind || (given.predictor ?? 1) > 1) return null;
    filters.push(
      kind === "lzw" ? { name: kind, earlyChange: given.earlyChange !== 0 } : { name: kind },
    );
  }
  return filters;
}

/** What was read of a stream: its first bytes, and whether they are all it makes. */
export interface DecodedPrefix {
  bytes: Uint8Array;
  complete: boolean;
}

/**
 * A decompressor hands on all it makes of one chunk at once: a small piece of Flate keeps what
 * one piece makes small too.
 */
const FLATE_PIECE = 4 * 1024;

/** The most a filter ahead of the last one makes for it to read. */
const AHEAD_MOST = 64 * 1024 ** 2;

function inPieces(data: Uint8Array, piece: number): ReadableStream<Uint8Array> {
  let at = 0;
  return new ReadableStream<Uint8Array>(
    {
      pull(controller) {
        if (at >= data.length) return controller.close();
        controller.enqueue(data.subarray(at, (at += piece)));
      },
    },
    { highWaterMark: 0 },
  );
}

/**
 * Flate's output in pieces, handed to `take` until it returns false. Damaged data ends the
 * output where it went wrong, as the library ends it. Resolves whether the output came to its end.
 */
export async function inflatePieces(
  data: Uint8Array,
  take: (piece: Uint8Array) => boolean,
  piece = FLATE_PIECE,
): Promise<boolean> {
  const reader = inPieces(data, piece)
    .pipeThrough(new DecompressionStream("deflate") as ReadableWritablePair<Uint8Array>)
    .getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return true;
      if (!take(value)) return false;
    }
  } catch {
    return true;
  } finally {
    reader.cancel().catch(() => {});
  }
}

function joined(pieces: Uint8Array[], length: number): Uint8Array {
  const whole = new Uint8Array(length);
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece.subarray(0, length - at), at);
    at += piece.length;
    if (at >= length) break;
  }
  return whole;
}

async function inflated(data: Uint8Array, most: number): Promise<DecodedPrefix> {
  const pieces: Uint8Array[] = [];
  let total = 0;
  const complete = await inflatePieces(data, (piece) => {
    pieces.push(piece);
    total += piece.length;
    return total <= most;
  });
  return { bytes: joined(pieces, Math.min(total, most)), complete: complete && total <= most };
}

/** What a filter makes, grown as it is written, never past `most`. */
class Output {
  bytes = new Uint8Array(4096);
  length = 0;
  constructor(readonly most: number) {}
  /** Room for `count` more bytes, or false past the most. */
  room(count: number): boolean {
    const needed = this.length + count;
    if (needed > this.most) return false;
    if (needed > this.bytes.length) {
      const grown = new Uint8Array(Math.min(this.most, Math.max(needed, this.bytes.length * 2)));
      grown.set(this.bytes.subarray(0, this.length));
      this.bytes = grown;
    }
    return true;
  }
  push(byte: number): boolean {
    if (!this.room(1)) return false;
    this.bytes[this.length++] = byte;
    return true;
  }
  ended(complete: boolean): DecodedPrefix {
    return { bytes: this.bytes.subarray(0, this.length), complete };
  }
}

/** PDF's LZW: codes of 9 to 12 bits, each width taken a code early unless told otherwise. */
function lzw(data: Uint8Array, most: number, earlyChange: boolean): DecodedPrefix {
  const out = new Output(most);
  const prefix = new Int16Array(4096);
  const last = new Uint8Array(4096);
  const first = new Uint8Array(4096);
  const lengths = new Uint16Array(4096);
  for (let i = 0; i < 256; i++) [last[i], first[i], lengths[i]] = [i, i, 1];
  let next = 258;
  let width = 9;
  let previous = -1;
  let buffer = 0;
  let bits = 0;
  for (const byte of data) {
    buffer = ((buffer << 8) | byte) & 0xffffff;
    bits += 8;
    while (bits >= width) {
      const code = (buffer >>> (bits - width)) & ((1 << width) - 1);
      bits -= width;
      if (code === 256) {
        [next, width, previous] = [258, 9, -1];
        continue;
      }
      if (code === 257 || code > next || (code === next && previous < 0)) return out.ended(true);
      if (previous >= 0 && next < 4096) {
        const grown = code === next ? previous : code;
        [prefix[next], first[next]] = [previous, first[previous]];
        [last[next], lengths[next]] = [first[grown], lengths[previous] + 1];
        next++;
      }
      const size = lengths[code];
      if (!out.room(size)) return out.ended(false);
      for (let i = size - 1, c = code; i >= 0; i--, c = prefix[c]) {
        out.bytes[out.length + i] = last[c];
      }
      out.length += size;
      previous = code;
      if (next + (earlyChange ? 1 : 0) >= 1 << width && width < 12) width++;
    }
  }
  return out.ended(true);
}

const isBlank = (byte: number) =>
  byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09 || byte === 0x0c || byte === 0;

const HEX = new Int8Array(256).fill(-1);
for (const [i, digit] of [..."0123456789abcdef"].entries()) {
  HEX[digit.charCodeAt(0)] = i;
  HEX[digit.toUpperCase().charCodeAt(0)] = i;
}

function asciiHex(data: Uint8Array, most: number): DecodedPrefix {
  const out = new Output(most);
  let high = -1;
  for (const byte of data) {
    if (byte === 0x3e) break;
    if (isBlank(byte)) continue;
    const digit = HEX[byte];
    if (digit < 0) break;
    if (high < 0) high = digit;
    else {
      if (!out.push((high << 4) | digit)) return out.ended(false);
      high = -1;
    }
  }
  if (high >= 0 && !out.push(high << 4)) return out.ended(false);
  return out.ended(true);
}

function ascii85(data: Uint8Array, most: number): DecodedPrefix {
  const out = new Output(most);
  const group: number[] = [];
  /** The group's first `count` bytes, the group padded with the highest digit. */
  const emit = (count: number): boolean => {
    while (group.length < 5) group.push(84);
    let value = 0;
    for (const digit of group) value = value * 85 + digit;
    group.length = 0;
    for (let i = 0; i < count; i++) if (!out.push((value >>> (24 - 8 * i)) & 0xff)) return false;
    return true;
  };
  for (const byte of data) {
    if (byte === 0x7e) break;
    if (isBlank(byte)) continue;
    if (byte === 0x7a && group.length === 0) {
      group.push(0, 0, 0, 0, 0);
      if (!emit(4)) return out.ended(false);
      continue;
    }
    if (byte < 0x21 || byte > 0x75) break;
    group.push(byte - 0x21);
    if (group.length === 5 && !emit(4)) return out.ended(false);
  }
  if (group.length > 1 && !emit(group.length - 1)) return out.ended(false);
  return out.ended(true);
}

function runLength(data: Uint8Array, most: number): DecodedPrefix {
  const out = new Output(most);
  for (let at = 0; at < data.length;) {
    const run = data[at++];
    if (run === 128) break;
    const count = run < 128 ? run + 1 : 257 - run;
    if (!out.room(count)) return out.ended(false);
    if (run < 128) out.bytes.set(data.subarray(at, (at += count)), out.length);
    else out.bytes.fill(data[at++] ?? 0, out.length, out.length + count);
    out.length += count;
  }
  return out.ended(true);
}

function through(filter: StreamFilter, data: Uint8Array, most: number) {
  switch (filter.name) {
    case "flate":
      return inflated(data, most);
    case "lzw":
      return lzw(data, most, filter.earlyChange);
    case "asciiHex":
      return asciiHex(data, most);
    case "ascii85":
      return ascii85(data, most);
    case "runLength":
      return runLength(data, most);
  }
}

/** The first `most` bytes (or fewer, where that is all) the filters make of `data`. */
export async function decodedPrefix(
  data: Uint8Array,
  filters: readonly StreamFilter[],
  most: number,
): Promise<DecodedPrefix> {
  let read: DecodedPrefix = { bytes: data, complete: true };
  for (const [i, filter] of filters.entries()) {
    const last = i === filters.length - 1;
    const made = await through(filter, read.bytes, last ? most : AHEAD_MOST);
    read = { bytes: made.bytes, complete: read.complete && made.complete };
  }
  return read;
}

/**
 * Everything the filters make of `data`, handed to `take` piece by piece: a Flate filter last
 * in pieces as it inflates, anything else whole, within the most a filter ahead of the last
 * makes. Resolves whether all of it was handed on.
 */
export async function decodedPieces(
  data: Uint8Array,
  filters: readonly StreamFilter[],
  take: (piece: Uint8Array) => boolean,
): Promise<boolean> {
  const last = filters.at(-1);
  if (last?.name !== "flate") {
    const read = await decodedPrefix(data, filters, AHEAD_MOST);
    return take(read.bytes) && read.complete;
  }
  const ahead = await decodedPrefix(data, filters.slice(0, -1), AHEAD_MOST);
  return (await inflatePieces(ahead.bytes, take, 16 * 1024)) && ahead.complete;
}
