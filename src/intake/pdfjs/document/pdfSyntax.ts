// PDF objects read the way the PDF library's lexer and parser read them, as far as the decode
// count needs: comments skipped (from "%" to the line's end, outside strings), names with their
// "#xx" escapes, literal strings (nested, escaped) and hex strings read over so that "stream",
// ">>" or "%" inside them are never taken for syntax, dictionaries, arrays, numbers and "n g R"
// references. Where the library gives up on broken syntax this reader goes on, so it finds at
// least every stream the library finds.

export class PdfName {
  constructor(readonly name: string) {}
}

export class PdfRef {
  constructor(
    readonly num: number,
    readonly gen: number,
  ) {}
}

/** A keyword or a stray delimiter. */
export class PdfCommand {
  constructor(readonly command: string) {}
}

/** A string's text is never needed, only that it is one. */
export class PdfString {}

export type PdfDict = Map<string, PdfValue>;

export type PdfValue =
  number | boolean | null | PdfName | PdfRef | PdfCommand | PdfString | PdfValue[] | PdfDict;

/** A stream's dictionary and where its data begins, just past the line of its keyword. */
export interface PdfStreamStart {
  dict: PdfDict;
  dataStart: number;
}

/** The bytes given ran out before the object did, and more of the file follows them. */
export class NeedMore extends Error {}

const EOF = Symbol("end of data");
type Token = number | boolean | null | PdfName | PdfString | PdfCommand | typeof EOF;

/** 1 for white space, 2 for delimiters, as the library's table has them. */
const SPECIAL = new Uint8Array(256);
for (const c of [0x00, 0x09, 0x0a, 0x0c, 0x0d, 0x20]) SPECIAL[c] = 1;
for (const c of "%()/<>[]{}") SPECIAL[c.charCodeAt(0)] = 2;

function hexDigit(c: number): number {
  if (c >= 0x30 && c <= 0x39) return c & 0x0f;
  if ((c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66)) return (c & 0x0f) + 9;
  return -1;
}

export function isSpecial(c: number): boolean {
  return c >= 0 && SPECIAL[c] !== 0;
}

function textOf(bytes: Uint8Array, start: number, end: number): string {
  let text = "";
  for (let i = start; i < end; i++) text += String.fromCharCode(bytes[i]);
  return text;
}

/** Names repeat (every dictionary has its keys): one object each. */
const NAMES = new Map<string, PdfName>();

function nameOf(text: string): PdfName {
  let name = NAMES.get(text);
  if (!name) {
    name = new PdfName(text);
    if (NAMES.size < 4096) NAMES.set(text, name);
  }
  return name;
}

export class Lexer {
  /** Where the last token read began and ended. */
  start = 0;
  end = 0;

  /**
   * `bytes` from `position` on; `complete` says that nothing follows them, else running past
   * their end throws `NeedMore`.
   */
  constructor(
    private readonly bytes: Uint8Array,
    public position: number,
    private readonly complete: boolean,
  ) {}

  private at(i: number): number {
    const bytes = this.bytes;
    if (i < bytes.length) return bytes[i];
    if (!this.complete) throw new NeedMore();
    return -1;
  }

  /** Skips white space and comments; the next byte, -1 at the end. */
  private skipSpace(): number {
    for (;;) {
      const c = this.at(this.position);
      if (c === 0x25) {
        let d = c;
        while (d !== 0x0a && d !== 0x0d && d !== -1) d = this.at(++this.position);
        continue;
      }
      if (c === -1 || SPECIAL[c] !== 1) return c;
      this.position++;
    }
  }

  next(): Token {
    const token = this.read();
    this.end = this.position;
    return token;
  }

  private read(): Token {
    const c = this.skipSpace();
    this.start = this.position;
    if (c === -1) return EOF;
    if ((c >= 0x30 && c <= 0x39) || c === 0x2b || c === 0x2d || c === 0x2e) return this.number();
    switch (c) {
      case 0x28:
        this.position++;
        this.literalString();
        return new PdfString();
      case 0x2f:
        this.position++;
        return this.name();
      case 0x3c:
        if (this.at(this.position + 1) === 0x3c) {
          this.position += 2;
          return new PdfCommand("<<");
        }
        this.position++;
        this.hexString();
        return new PdfString();
      case 0x3e:
        if (this.at(this.position + 1) === 0x3e) {
          this.position += 2;
          return new PdfCommand(">>");
        }
        this.position++;
        return new PdfCommand(">");
      case 0x5b:
      case 0x5d:
      case 0x7b:
      case 0x7d:
      case 0x29:
        this.position++;
        return new PdfCommand(String.fromCharCode(c));
    }
    // A control or high byte before a printable one is a command of its own.
    const start = this.position;
    if (c < 0x20 || c > 0x7f) {
      const after = this.at(start + 1);
      if (after >= 0x20 && after <= 0x7f) {
        this.position++;
        return new PdfCommand(String.fromCharCode(c));
      }
    }
    let d = c;
    while (d !== -1 && !SPECIAL[d]) d = this.at(++this.position);
    const word = textOf(this.bytes, start, this.position);
    if (word === "true") return true;
    if (word === "false") return false;
    if (word === "null") return null;
    return new PdfCommand(word);
  }

  private number(): number {
    let c = this.at(this.position);
    let sign = 1;
    if (c === 0x2d) {
      sign = -1;
      c = this.at(++this.position);
      if (c === 0x2d) c = this.at(++this.position);
    } else if (c === 0x2b) {
      c = this.at(++this.position);
    }
    while (c === 0x0a || c === 0x0d) c = this.at(++this.position);
    let divideBy = 0;
    if (c === 0x2e) {
      divideBy = 10;
      c = this.at(++this.position);
    }
    // Not a number after all: the library reads a 0 (or gives up, which counts no more).
    if (c < 0x30 || c > 0x39) return 0;
    let value = c - 0x30;
    for (;;) {
      c = this.at(++this.position);
      if (c >= 0x30 && c <= 0x39) {
        if (divideBy !== 0) divideBy *= 10;
        value = value * 10 + (c - 0x30);
      } else if (c === 0x2e) {
        if (divideBy !== 0) break;
        divideBy = 1;
      } else if (c !== 0x2d) break;
    }
    return sign * (divideBy !== 0 ? value / divideBy : value);
  }

  private literalString() {
    let depth = 1;
    for (;;) {
      const c = this.at(this.position++);
      if (c === -1) return;
      if (c === 0x5c) {
        if (this.at(this.position) === -1) return;
        this.position++;
      } else if (c === 0x28) depth++;
      else if (c === 0x29 && --depth === 0) return;
    }
  }

  private hexString() {
    for (;;) {
      const c = this.at(this.position++);
      if (c === -1 || c === 0x3e) return;
    }
  }

  private name(): PdfName {
    // Most names have no escape: read at once.
    const start = this.position;
    let next = this.at(start);
    while (next !== -1 && !SPECIAL[next] && next !== 0x23) next = this.at(++this.position);
    let name = textOf(this.bytes, start, this.position);
    if (next !== 0x23) return nameOf(name);
    for (;;) {
      let c = this.at(this.position);
      if (c === -1 || SPECIAL[c]) break;
      this.position++;
      if (c !== 0x23) {
        name += String.fromCharCode(c);
        continue;
      }
      c = this.at(this.position);
      if (c === -1 || SPECIAL[c]) {
        name += "#";
        break;
      }
      this.position++;
      const high = hexDigit(c);
      if (high < 0) {
        name += "#" + String.fromCharCode(c);
        continue;
      }
      const d = this.at(this.position);
      const low = d === -1 ? -1 : hexDigit(d);
      if (low >= 0) {
        this.position++;
        name += String.fromCharCode((high << 4) | low);
        continue;
      }
      // "#" and one digit stand as they are; the byte after them, if it is no delimiter, too.
      name += "#" + String.fromCharCode(c);
      if (d === -1 || SPECIAL[d]) break;
      this.position++;
      name += String.fromCharCode(d);
    }
    return nameOf(name);
  }

  /**
   * Past the "endstream" after a stream's data: at its direct length where the keyword is
   * there, else at the first one after it.
   */
  endOfData(dataStart: number, length: PdfValue | undefined): number {
    if (typeof length === "number" && Number.isInteger(length) && length >= 0) {
      const after = new Lexer(this.bytes, dataStart + length, this.complete);
      if (isCommand(after.next(), "endstream")) return after.end;
    }
    for (let at = dataStart; ; at++) {
      const c = this.at(at);
      if (c === -1) return at;
      if (c === 0x65 && this.at(at + 1) === 0x6e && this.at(at + 2) === 0x64) {
        const after = new Lexer(this.bytes, at, this.complete);
        if (isCommand(after.next(), "endstream")) return after.end;
      }
    }
  }

  /** Past the line the "stream" keyword ends, as the library steps to its data. */
  lineAfter(position: number): number {
    for (let at = position; ; at++) {
      const c = this.at(at);
      if (c === -1) return at;
      if (c === 0x0a) return at + 1;
      if (c === 0x0d) return this.at(at + 1) === 0x0a ? at + 2 : at + 1;
    }
  }
}

const isCommand = (token: Token, command: string) =>
  token instanceof PdfCommand && token.command === command;

/** Where the value of one entry of a dictionary lies. */
export interface ValuePlace {
  key: string;
  start: number;
  end: number;
}

/** What one object reads as, and, for a stream, where its data starts. */
export interface ParsedObject {
  value: PdfValue;
  stream: PdfStreamStart | null;
  /** Streams inside the value (the library reads a dictionary followed by "stream" as one). */
  nested: PdfStreamStart[];
  /** Where the value (for a stream, its dictionary and keyword) ended. */
  end: number;
  /** Where the values of the keys asked for lie in its dictionary, every one in order. */
  places: ValuePlace[];
}

/** The keys of a stream's dictionary the count reads; a dictionary read for them keeps no other. */
export const STREAM_KEYS = new Set([
  "F",
  "Filter",
  "DP",
  "DecodeParms",
  "Length",
  "Subtype",
  "N",
  "First",
]);

/** The library's parser over a lexer, with its two tokens of look-ahead. */
export class Parser {
  // The two tokens ahead and where each began and ended, as the library's buf1 and buf2.
  private count = 0;
  private first: Token = EOF;
  private firstStart = 0;
  private firstEnd = 0;
  private second: Token = EOF;
  private secondStart = 0;
  private secondEnd = 0;
  /** Where the last token taken ended. */
  private lastEnd = 0;
  readonly nested: PdfStreamStart[] = [];
  readonly places: ValuePlace[] = [];

  /**
   * `keys`: read only these of every dictionary, and no array; null reads the whole value.
   * `placed`: the keys of the outermost dictionary whose values' places are kept.
   */
  constructor(
    private readonly lexer: Lexer,
    private readonly keys: Set<string> | null = null,
    private readonly placed: ReadonlySet<string> | null = null,
  ) {}

  /** The token `i` (0 or 1) ahead. */
  private peek(i: 0 | 1): Token {
    while (this.count <= i) {
      const token = this.lexer.next();
      const { start, end } = this.lexer;
      if (this.count === 0) [this.first, this.firstStart, this.firstEnd] = [token, start, end];
      else [this.second, this.secondStart, this.secondEnd] = [token, start, end];
      this.count++;
    }
    return i === 0 ? this.first : this.second;
  }

  private shift(): { token: Token; end: number } {
    this.peek(0);
    const taken = { token: this.first, end: this.firstEnd };
    [this.first, this.firstStart, this.firstEnd] = [this.second, this.secondStart, this.secondEnd];
    this.count--;
    this.lastEnd = taken.end;
    return taken;
  }

  /** An entry's value, its place kept where asked for. */
  private entry(key: string, depth: number, whole: boolean): PdfValue {
    if (depth > 0 || !this.placed?.has(key)) return this.inner(depth, whole);
    this.peek(0);
    const start = this.firstStart;
    const value = this.inner(depth, whole);
    this.places.push({ key, start, end: this.lastEnd });
    return value;
  }

  /** A value nested too deep for any dictionary the count reads is passed over. */
  private inner(depth: number, whole: boolean): PdfValue {
    if (depth < 64) return this.object(depth + 1, whole).value;
    this.shift();
    return null;
  }

  /**
   * The next object; a dictionary followed by "stream" is the start of a stream. Not read
   * `whole`, an array is read over (for the streams inside it) and stands as null, and a
   * dictionary keeps only the parser's keys, those read whole.
   */
  object(
    depth = 0,
    whole = !this.keys,
  ): { value: PdfValue; stream: PdfStreamStart | null; end: number } {
    const { token, end } = this.shift();
    if (token === EOF) return { value: null, stream: null, end };
    if (token instanceof PdfCommand) {
      if (token.command === "[") {
        const array: PdfValue[] = [];
        while (!isCommand(this.peek(0), "]") && this.peek(0) !== EOF) {
          const value = this.inner(depth, whole);
          if (whole) array.push(value);
        }
        return { value: whole ? array : null, stream: null, end: this.shift().end };
      }
      if (token.command === "<<") return this.dictionary(depth, whole);
      return { value: token, stream: null, end };
    }
    if (typeof token === "number" && Number.isInteger(token)) {
      const gen = this.peek(0);
      if (typeof gen === "number" && Number.isInteger(gen) && isCommand(this.peek(1), "R")) {
        this.shift();
        const r = this.shift();
        return { value: new PdfRef(token, gen), stream: null, end: r.end };
      }
    }
    return { value: token, stream: null, end };
  }

  private dictionary(depth: number, whole: boolean) {
    const dict: PdfDict = new Map();
    for (;;) {
      const token = this.peek(0);
      if (token === EOF || isCommand(token, ">>")) break;
      this.shift();
      // The library passes over what is not a key.
      if (!(token instanceof PdfName)) continue;
      if (this.peek(0) === EOF) break;
      const keeps = whole || this.keys!.has(token.name);
      const value = this.entry(token.name, depth, keeps);
      if (keeps) dict.set(token.name, value);
    }
    const close = this.shift();
    if (close.token === EOF || !isCommand(this.peek(0), "stream")) {
      return { value: dict, stream: null, end: close.end };
    }
    const keyword = this.shift();
    const stream = { dict, dataStart: this.lexer.lineAfter(keyword.end) };
    if (depth === 0) return { value: dict, stream, end: keyword.end };
    // A stream inside another object: the library reads its data and goes on after it.
    this.nested.push(stream);
    this.lexer.position = this.lexer.endOfData(stream.dataStart, dict.get("Length"));
    return { value: dict, stream: null, end: this.lexer.position };
  }

  /**
   * An inline image's entries, after its BI, up to its ID: the dictionary and where the ID
   * ends, or null where the bytes end first. What is not a key is passed over.
   */
  inlineImage(): { dict: PdfDict; end: number } | null {
    const dict: PdfDict = new Map();
    for (;;) {
      const token = this.peek(0);
      if (token === EOF) return null;
      if (isCommand(token, "ID")) return { dict, end: this.shift().end };
      this.shift();
      if (!(token instanceof PdfName)) continue;
      if (this.peek(0) === EOF) return null;
      dict.set(token.name, this.entry(token.name, 0, true));
    }
  }
}

/** The object at `position` in `bytes`, read as the library reads the value after "obj". */
export function parseObject(
  bytes: Uint8Array,
  position: number,
  complete: boolean,
  keys: Set<string> | null = null,
  placed: ReadonlySet<string> | null = null,
): ParsedObject {
  const parser = new Parser(new Lexer(bytes, position, complete), keys, placed);
  const { value, stream, end } = parser.object();
  return { value, stream, end, nested: parser.nested, places: parser.places };
}

/**
 * The entries of the inline image whose BI ends at `position`, read as the library reads
 * them, with the places of the `placed` keys' values; null where the bytes end before its ID.
 */
export function parseInlineImage(
  bytes: Uint8Array,
  position: number,
  complete: boolean,
  placed: ReadonlySet<string>,
): { dict: PdfDict; places: ValuePlace[]; end: number } | null {
  const parser = new Parser(new Lexer(bytes, position, complete), null, placed);
  const read = parser.inlineImage();
  return read && { ...read, places: parser.places };
}

/**
 * Whether the next token from `position` is "endstream": the library trusts a stream's
 * /Length only where it is.
 */
export function endstreamAt(bytes: Uint8Array, position: number, complete: boolean): boolean {
  if (position < 0 || position > bytes.length) return false;
  const token = new Lexer(bytes, position, complete).next();
  return isCommand(token, "endstream");
}
