// The objects of a PDF file as the decode count and the picture reading find them: read in
// chunks of the file (never the whole file at once), every "obj" keyword's object read whatever
// the cross-reference table says (a table can point anywhere, even into a comment or another
// object's string), and each object number's every definition kept, in the file and in object
// streams, so that a reference resolves to whatever the PDF library may take it for.
import {
  endstreamAt,
  NeedMore,
  PdfName,
  PdfRef,
  type ParsedObject,
  type PdfDict,
  type PdfValue,
  parseObject,
  STREAM_KEYS,
  type ValuePlace,
} from "./pdfSyntax";
import { Container, endstreamsIn, follows } from "./fileWindow";

const TRAILER = [0x74, 0x72, 0x61, 0x69, 0x6c, 0x65, 0x72];

/** The file's structure costs more to read than its size could explain: read no further. */
export class TooCostly extends Error {}

/** One definition of an object number: its value, or where to read it again. */
export interface Definition {
  value?: PdfValue;
  /** Where its value starts, just past its "obj". */
  at: number;
  /** Where its value (for a stream, its dictionary and keyword) ends, where it was read whole. */
  end?: number;
  container: Container;
  /** Its stream, where it is one. */
  stream?: FoundStream;
  /** Where the values of the keys asked for lie in its dictionary. */
  places?: ValuePlace[];
}

/**
 * How the objects are read: for the count, only what a stream's dictionary tells it; `whole`,
 * every value whole, the places of the `placed` keys' values kept, and the trailers read too.
 */
export interface ObjectReading {
  whole?: boolean;
  placed?: ReadonlySet<string>;
}

/** A stream, where its data starts, and in which bytes. */
export interface FoundStream {
  dict: PdfDict;
  dataStart: number;
  container: Container;
}

/** How much is read for an object at first; four times more each time it runs on past that. */
const FIRST_READ = 4096;
/** How far before "obj" its object number and generation are looked for. */
const LOOK_BACK = 256;
/** The number an object header's token reads as, if an integer: "7", "+7", "007", "7.0". */
function integerToken(bytes: Uint8Array, start: number, end: number): number | null {
  let i = bytes[start] === 0x2b ? start + 1 : start;
  let value = 0;
  let digits = 0;
  for (; i < end && bytes[i] >= 0x30 && bytes[i] <= 0x39; i++, digits++)
    value = value * 10 + bytes[i] - 0x30;
  if (digits === 0) return null;
  if (i < end && bytes[i] === 0x2e) for (i++; i < end && bytes[i] === 0x30; i++);
  return i === end ? value : null;
}

/** The object number of a header "num gen" ending at `end` of `bytes`, read backwards. */
function headerNumber(bytes: Uint8Array, end: number): number | null {
  let i = end;
  while (i > 0 && isSpace(bytes[i - 1])) i--;
  const genEnd = i;
  while (i > 0 && isRegular(bytes[i - 1])) i--;
  if (i === genEnd || integerToken(bytes, i, genEnd) === null) return null;
  const genStart = i;
  while (i > 0 && isSpace(bytes[i - 1])) i--;
  if (i === genStart) return null;
  const numEnd = i;
  while (i > 0 && isRegular(bytes[i - 1])) i--;
  return i === numEnd ? null : integerToken(bytes, i, numEnd);
}

/** The object numbers a header just before "obj" may give, with and without comments. */
function headerNumbers(before: Uint8Array): number[] {
  const numbers: number[] = [];
  const plain = headerNumber(before, before.length);
  if (plain !== null) numbers.push(plain);
  // Comments cut out of the header's last three lines, as the lexer passes over them.
  let from = before.length;
  for (let lines = 0; from > 0 && lines < 3; from--) {
    if (before[from - 1] === 0x0a || before[from - 1] === 0x0d) lines++;
  }
  const header = before.subarray(from);
  if (!header.includes(0x25)) return numbers;
  const kept = new Uint8Array(header.length);
  let length = 0;
  for (let i = 0, comment = false; i < header.length; i++) {
    const c = header[i];
    if (c === 0x0a || c === 0x0d) comment = false;
    else if (c === 0x25) comment = true;
    if (!comment) kept[length++] = c;
  }
  const stripped = headerNumber(kept, length);
  if (stripped !== null && stripped !== plain) numbers.push(stripped);
  return numbers;
}

const isSpace = (c: number) =>
  c === 0x00 || c === 0x09 || c === 0x0a || c === 0x0c || c === 0x0d || c === 0x20;

const DELIMITERS = new Set([..."%()/<>[]{}"].map((c) => c.charCodeAt(0)));

function isRegular(c: number) {
  return !isSpace(c) && !DELIMITERS.has(c);
}

export class PdfObjects {
  readonly definitions = new Map<number, Definition[]>();
  readonly streams: FoundStream[] = [];
  /** Each "trailer" keyword's dictionary and where the keyword lies, read `whole` only. */
  readonly trailers: { at: number; value: PdfValue }[] = [];
  private lexed = 0;
  private readonly mostLexed: number;

  constructor(
    readonly file: Container,
    size: number,
    private readonly reading: ObjectReading = {},
  ) {
    this.mostLexed = 4 * size + 64 * 1024 ** 2;
  }

  private charge(bytes: number) {
    this.lexed += bytes;
    if (this.lexed > this.mostLexed) throw new TooCostly();
  }

  /**
   * Reads the object at `position` of `container`, reading further while it runs on: at once,
   * where the bytes at hand hold it (most objects of a chunk being scanned).
   */
  parseAt(
    container: Container,
    position: number,
    keys: Set<string> | null = null,
    placed: ReadonlySet<string> | null = null,
  ): ParsedObject | Promise<ParsedObject> {
    const first = this.parseHeld(container, position, keys, placed);
    if (first) return first;
    return this.parseOn(container, position, keys, placed, first === null ? 4 : 1);
  }

  private async parseOn(
    container: Container,
    position: number,
    keys: Set<string> | null,
    placed: ReadonlySet<string> | null,
    times: number,
  ): Promise<ParsedObject> {
    for (let length = FIRST_READ * times; ; length *= 4) {
      const held = await container.bytes(position, position + length);
      const parsed = this.parseIn(held, container.size, position, keys, placed);
      if (parsed) return parsed;
    }
  }

  /**
   * The object at `position` read at once from the bytes at hand, as `parseAt` reads it first;
   * null where it runs on past them, undefined where they are not at hand.
   */
  private parseHeld(
    container: Container,
    position: number,
    keys: Set<string> | null,
    placed: ReadonlySet<string> | null,
  ): ParsedObject | null | undefined {
    const held = container.held(position, position + FIRST_READ);
    return held ? this.parseIn(held, container.size, position, keys, placed) : undefined;
  }

  private parseIn(
    { bytes, base }: { bytes: Uint8Array; base: number },
    size: number,
    position: number,
    keys: Set<string> | null,
    placed: ReadonlySet<string> | null,
  ): ParsedObject | null {
    const complete = base + bytes.length >= size;
    try {
      const parsed = parseObject(bytes, position - base, complete, keys, placed);
      this.charge(parsed.end - (position - base));
      return shifted(parsed, base);
    } catch (err) {
      if (!(err instanceof NeedMore)) throw err;
      this.charge(bytes.length - (position - base));
      return null;
    }
  }

  /** Whether "endstream" follows `position` in `container`, as the library checks a /Length. */
  async endstreamAt(container: Container, position: number): Promise<boolean> {
    if (position < 0 || position > container.size) return false;
    for (let length = 512; ; length *= 4) {
      const { bytes, base } = await container.bytes(position, position + length);
      try {
        return endstreamAt(bytes, position - base, base + bytes.length >= container.size);
      } catch (err) {
        if (!(err instanceof NeedMore)) throw err;
        this.charge(length);
      }
    }
  }

  /**
   * `endstreamAt` at once, as it reads first: null where those bytes are not at hand, or run
   * out before the token does.
   */
  endstreamHeld(container: Container, position: number): boolean | null {
    if (position < 0 || position > container.size) return false;
    const held = container.held(position, position + 512);
    if (!held) return null;
    const { bytes, base } = held;
    try {
      return endstreamAt(bytes, position - base, base + bytes.length >= container.size);
    } catch (err) {
      if (!(err instanceof NeedMore)) throw err;
      return null;
    }
  }

  private define(num: number, definition: Definition) {
    const list = this.definitions.get(num);
    if (list) list.push(definition);
    else this.definitions.set(num, [definition]);
  }

  /** Finds every object of the file, a chunk at a time. */
  async scanFile(chunkBytes: number, signal?: AbortSignal) {
    const file = this.file;
    const size = file.size;
    for (let chunk = 0; chunk < size; chunk += chunkBytes) {
      if (signal?.aborted) return;
      const chunkEnd = Math.min(size, chunk + chunkBytes);
      const { bytes, base } = await file.bytes(Math.max(0, chunk - LOOK_BACK), chunkEnd + 16);
      for (const end of endstreamsIn(bytes, base, chunk, chunkEnd)) file.ends!.push(end);
      // Each "obj", found by its "j".
      for (
        let j = bytes.indexOf(0x6a, chunk - base + 2);
        j >= 0 && j - 2 + base < chunkEnd;
        j = bytes.indexOf(0x6a, j + 1)
      ) {
        const k = j - 2;
        if (bytes[k] !== 0x6f || bytes[k + 1] !== 0x62) continue;
        const before = k > 0 ? bytes[k - 1] : 0x20;
        const after = k + 3 < bytes.length ? bytes[k + 3] : 0x20;
        if (
          isRegular(after) ||
          (isRegular(before) && !(before >= 0x30 && before <= 0x39) && before !== 0x2e)
        )
          continue;
        const numbers = headerNumbers(bytes.subarray(Math.max(0, k - LOOK_BACK), k));
        const reading = this.readObject(file, k + base + 3, numbers);
        if (reading) await reading;
      }
      if (this.reading.whole) {
        const trailers = this.readTrailers(bytes, base, chunk, chunkEnd);
        if (trailers) await trailers;
      }
    }
  }

  /** The dictionary after each "trailer" keyword that begins from `from` up to `to`. */
  private readTrailers(
    bytes: Uint8Array,
    base: number,
    from: number,
    to: number,
  ): Promise<void> | void {
    for (
      let t = bytes.indexOf(0x74, from - base);
      t >= 0 && t + base < to;
      t = bytes.indexOf(0x74, t + 1)
    ) {
      const after = t + 7 < bytes.length ? bytes[t + 7] : 0x20;
      if (!follows(bytes, t, TRAILER) || (t > 0 && isRegular(bytes[t - 1])) || isRegular(after))
        continue;
      const at = t + base;
      const parsed = this.parseAt(this.file, at + 7);
      if (parsed instanceof Promise) {
        return parsed.then(({ value }) => {
          this.trailers.push({ at, value });
          return this.readTrailers(bytes, base, at + 1, to);
        });
      }
      this.trailers.push({ at, value: parsed.value });
    }
  }

  /**
   * The object after an "obj" keyword, indexed under each number it may have; read at once
   * where the bytes at hand hold it. Only what a stream's dictionary tells the count is read
   * now; a dictionary or array another stream's refers to is read whole when asked for.
   */
  private readObject(container: Container, at: number, numbers: number[]): Promise<void> | void {
    const { whole, placed = null } = this.reading;
    const parsed = this.parseAt(container, at, whole ? null : STREAM_KEYS, placed);
    if (parsed instanceof Promise) {
      return parsed.then((read) => this.defineRead(container, at, numbers, read));
    }
    this.defineRead(container, at, numbers, parsed);
  }

  private defineRead(container: Container, at: number, numbers: number[], parsed: ParsedObject) {
    const { whole } = this.reading;
    const stream = parsed.stream && { ...parsed.stream, container };
    const definition: Definition = {
      value: whole ? parsed.value : scalar(parsed.value),
      at,
      container,
    };
    if (whole) definition.end = parsed.end;
    if (stream) definition.stream = stream;
    if (parsed.places.length > 0) definition.places = parsed.places;
    for (const num of numbers) this.define(num, definition);
    if (stream) this.streams.push(stream);
    for (const nested of parsed.nested) this.streams.push({ ...nested, container });
  }

  /**
   * Every value a reference may stand for (one level, as the library fetches it: a reference to
   * a reference stays one); null where the file defines it nowhere.
   */
  async resolve(value: PdfValue | undefined): Promise<PdfValue[]> {
    const held = this.resolveHeld(value);
    if (held) return held;
    const values: PdfValue[] = [];
    for (const definition of this.definitions.get((value as PdfRef).num)!) {
      values.push(
        definition.value !== undefined
          ? definition.value
          : (await this.parseAt(definition.container, definition.at)).value,
      );
    }
    return values;
  }

  /** `resolve` at once, where every definition's value is held; null where one is to be read. */
  resolveHeld(value: PdfValue | undefined): PdfValue[] | null {
    if (value === undefined) return [null];
    if (!(value instanceof PdfRef)) return [value];
    const list = this.definitions.get(value.num);
    if (!list) return [null];
    return list.every((definition) => definition.value !== undefined)
      ? list.map((definition) => definition.value!)
      : null;
  }

  /** Whether a reference names an object this reader has not found (yet). */
  unknown(value: PdfValue | undefined): boolean {
    return value instanceof PdfRef && !this.definitions.has(value.num);
  }

  /**
   * The objects of an object stream's decoded bytes, as the library reads them: `n` pairs of
   * number and offset, each object read from `first` past its offset up to the next one's.
   */
  indexObjectStream(bytes: Uint8Array, n: number, first: number): FoundStream[] {
    const inner: FoundStream[] = [];
    const pairs: number[] = [];
    let position = 0;
    for (let i = 0; i < 2 * n; i++) {
      const parsed = parseObject(bytes, position, true);
      if (typeof parsed.value !== "number" || !Number.isInteger(parsed.value)) break;
      pairs.push(parsed.value);
      position = parsed.end;
    }
    this.charge(position);
    for (let i = 0; i + 1 < pairs.length; i += 2) {
      const start = first + pairs[i + 1];
      const end = i + 3 < pairs.length ? first + pairs[i + 3] : bytes.length;
      if (start < 0 || start >= bytes.length || end < start) continue;
      // Read as objects of the file are: what a stream's dictionary tells now, the rest when asked.
      const own = Container.ofBytes(bytes.subarray(start, end));
      const parsed = parseObject(bytes.subarray(start, end), 0, true, STREAM_KEYS);
      this.charge(parsed.end);
      this.define(pairs[i], { value: scalar(parsed.value), at: 0, container: own });
      if (parsed.stream) inner.push({ ...parsed.stream, container: own });
      for (const stream of parsed.nested) inner.push({ ...stream, container: own });
    }
    this.streams.push(...inner);
    return inner;
  }
}

/** A value read whole by a reading for a stream's keys; undefined for one read in part. */
function scalar(value: PdfValue): PdfValue | undefined {
  return value instanceof Map || Array.isArray(value) || value === null ? undefined : value;
}

function shifted(parsed: ParsedObject, base: number): ParsedObject {
  return {
    value: parsed.value,
    end: parsed.end + base,
    places: parsed.places.map((place) => ({
      ...place,
      start: place.start + base,
      end: place.end + base,
    })),
    nested: parsed.nested.map((stream) => ({ ...stream, dataStart: stream.dataStart + base })),
    stream: parsed.stream && {
      dict: parsed.stream.dict,
      dataStart: parsed.stream.dataStart + base,
    },
  };
}

/** A name's text, or null. */
export function nameOf(value: PdfValue | undefined): string | null {
  return value instanceof PdfName ? value.name : null;
}
