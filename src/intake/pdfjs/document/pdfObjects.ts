// The objects of a PDF file as the decode count finds them: read in chunks of the file (never
// the whole file at once), every "obj" keyword's object read whatever the cross-reference table
// says (a table can point anywhere, even into a comment or another object's string), and each
// object number's every definition kept, in the file and in object streams, so that a reference
// resolves to whatever the PDF library may take it for.
import {
  endstreamAt,
  NeedMore,
  PdfName,
  PdfRef,
  type ParsedObject,
  type PdfDict,
  type PdfValue,
  parseObject,
} from "./pdfSyntax";

/** Bytes of the file, read a range at a time. */
export interface ByteSource {
  readonly size: number;
  read(start: number, end: number): Promise<Uint8Array>;
}

export function sourceOf(file: Blob | Uint8Array): ByteSource {
  if (file instanceof Uint8Array) {
    return { size: file.length, read: async (start, end) => file.subarray(start, end) };
  }
  return {
    size: file.size,
    read: async (start, end) => new Uint8Array(await file.slice(start, end).arrayBuffer()),
  };
}

/** The file read past a window at a time, or an object stream's bytes held whole. */
export class Container {
  private window: Uint8Array = new Uint8Array(0);
  private windowStart = 0;
  /** Where an "endstream" (or one of the misspellings the library accepts) begins, in order. */
  ends: number[] = [];

  constructor(
    private readonly source: ByteSource,
    private readonly windowBytes: number,
  ) {}

  static ofBytes(bytes: Uint8Array): Container {
    const container = new Container(sourceOf(bytes), bytes.length);
    container.window = bytes;
    container.ends = endstreamsIn(latin1.decode(bytes), 0, 0, bytes.length);
    return container;
  }

  get size() {
    return this.source.size;
  }

  /** At least `start`…`end` of the bytes (less at the end), and where they begin. */
  async bytes(start: number, end: number): Promise<{ bytes: Uint8Array; base: number }> {
    end = Math.min(end, this.size);
    const held = this.windowStart + this.window.length;
    if (start >= this.windowStart && end <= held)
      return { bytes: this.window, base: this.windowStart };
    const length = Math.max(end - start, this.windowBytes);
    const bytes = await this.source.read(start, Math.min(this.size, start + length));
    if (length <= this.windowBytes) {
      this.window = bytes;
      this.windowStart = start;
    }
    return { bytes, base: start };
  }

  /** `start`…`end` in pieces of at most `piece` bytes. */
  async *pieces(start: number, end: number, piece: number): AsyncGenerator<Uint8Array> {
    for (let at = start; at < end;) {
      const { bytes, base } = await this.bytes(at, Math.min(end, at + this.windowBytes));
      const stop = Math.min(end, base + bytes.length);
      for (; at < stop; at += piece) {
        yield bytes.subarray(at - base, Math.min(stop, at + piece) - base);
      }
      if (bytes.length === 0) return;
    }
  }

  /** The first "endstream" at or after `position`, or the end. */
  endstreamFrom(position: number): number {
    const ends = this.ends;
    let [low, high] = [0, ends.length];
    while (low < high) {
      const middle = (low + high) >> 1;
      if (ends[middle] < position) low = middle + 1;
      else high = middle;
    }
    return low < ends.length ? ends[low] : this.size;
  }
}

const latin1 = new TextDecoder("latin1");
const ENDSTREAM = /end(?:stream|steam[ \t\r\n]|strea[ \t\r\n])/g;

function endstreamsIn(text: string, base: number, from: number, to: number): number[] {
  const found: number[] = [];
  ENDSTREAM.lastIndex = from - base;
  for (let match = ENDSTREAM.exec(text); match; match = ENDSTREAM.exec(text)) {
    if (match.index + base >= to) break;
    found.push(match.index + base);
  }
  return found;
}

/** The file's structure costs more to read than its size could explain: read no further. */
export class TooCostly extends Error {}

/** One definition of an object number: its value, or where to read it again. */
interface Definition {
  value?: PdfValue;
  at: number;
  container: Container;
}

/** A stream, where its data starts, and in which bytes. */
export interface FoundStream {
  dict: PdfDict;
  dataStart: number;
  container: Container;
}

/** Values kept of objects in the file up to this length; longer ones are read again if asked. */
const KEPT_SPAN = 64 * 1024;
/** How far before "obj" its object number and generation are looked for. */
const LOOK_BACK = 256;
const WHITE = "[\\0\\t\\n\\f\\r ]";
const HEADER = new RegExp(
  `(?:^|[^!-~]|[()<>[\\]{}/%])\\+?(\\d+)(?:\\.0*)?${WHITE}+\\+?(\\d+)(?:\\.0*)?${WHITE}*$`,
);

/** The object numbers a header ending just before "obj" may give, with and without comments. */
function headerNumbers(before: string): number[] {
  const numbers: number[] = [];
  const plain = HEADER.exec(before);
  if (plain) numbers.push(Number(plain[1]));
  const uncommented = before
    .split(/\r\n|\r|\n/)
    .map((line) => line.replace(/%.*$/, ""))
    .join("\n");
  const stripped = HEADER.exec(uncommented);
  if (stripped && Number(stripped[1]) !== numbers[0]) numbers.push(Number(stripped[1]));
  return numbers;
}

function isRegular(c: number) {
  return (
    !(c === 0x00 || c === 0x09 || c === 0x0a || c === 0x0c || c === 0x0d || c === 0x20) &&
    !"%()/<>[]{}".includes(String.fromCharCode(c))
  );
}

export class PdfObjects {
  readonly definitions = new Map<number, Definition[]>();
  readonly streams: FoundStream[] = [];
  private lexed = 0;
  private readonly mostLexed: number;

  constructor(
    readonly file: Container,
    size: number,
  ) {
    this.mostLexed = 4 * size + 64 * 1024 ** 2;
  }

  private charge(bytes: number) {
    this.lexed += bytes;
    if (this.lexed > this.mostLexed) throw new TooCostly();
  }

  /** Reads the object at `position` of `container`, reading further while it runs on. */
  async parseAt(container: Container, position: number, hint = 4096): Promise<ParsedObject> {
    for (let length = hint; ; length *= 4) {
      const { bytes, base } = await container.bytes(position, position + length);
      const complete = base + bytes.length >= container.size;
      try {
        const parsed = parseObject(bytes, position - base, complete);
        this.charge(parsed.end - (position - base));
        return shifted(parsed, base);
      } catch (err) {
        if (!(err instanceof NeedMore)) throw err;
        this.charge(bytes.length - (position - base));
      }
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
      const text = latin1.decode(bytes);
      file.ends.push(...endstreamsIn(text, base, chunk, chunkEnd));
      for (
        let k = text.indexOf("obj", chunk - base);
        k >= 0 && k + base < chunkEnd;
        k = text.indexOf("obj", k + 1)
      ) {
        const before = k > 0 ? bytes[k - 1] : 0x20;
        const after = k + 3 < bytes.length ? bytes[k + 3] : 0x20;
        if (
          isRegular(after) ||
          (isRegular(before) && !(before >= 0x30 && before <= 0x39) && before !== 0x2e)
        )
          continue;
        const numbers = headerNumbers(text.slice(Math.max(0, k - LOOK_BACK), k));
        await this.readObject(file, k + base + 3, numbers);
      }
    }
  }

  /** The object after an "obj" keyword: indexed under each number it may have. */
  private async readObject(container: Container, at: number, numbers: number[]) {
    const parsed = await this.parseAt(container, at);
    const kept = parsed.end - at <= KEPT_SPAN ? parsed.value : undefined;
    for (const num of numbers) this.define(num, { value: kept, at, container });
    if (parsed.stream) this.streams.push({ ...parsed.stream, container });
  }

  /**
   * Every value a reference may stand for (one level, as the library fetches it: a reference to
   * a reference stays one); null where the file defines it nowhere.
   */
  async resolve(value: PdfValue | undefined): Promise<PdfValue[]> {
    if (value === undefined) return [null];
    if (!(value instanceof PdfRef)) return [value];
    const list = this.definitions.get(value.num);
    if (!list) return [null];
    const values: PdfValue[] = [];
    for (const definition of list) {
      values.push(
        definition.value !== undefined
          ? definition.value
          : (await this.parseAt(definition.container, definition.at)).value,
      );
    }
    return values;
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
      const own = Container.ofBytes(bytes.subarray(start, end));
      const parsed = parseObject(bytes.subarray(start, end), 0, true);
      this.charge(parsed.end);
      this.define(pairs[i], { value: parsed.value, at: 0, container: own });
      if (parsed.stream) inner.push({ ...parsed.stream, container: own });
    }
    this.streams.push(...inner);
    return inner;
  }
}

function shifted(parsed: ParsedObject, base: number): ParsedObject {
  return {
    value: parsed.value,
    end: parsed.end + base,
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
