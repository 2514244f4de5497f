// A PDF's top-level objects read from the file's text (one character a byte): each object's
// text up to its stream, where its stream's data lies, and the entries of its dictionary as the
// PDF library parses them, so that a value can be read as the library reads it.

/** One definition of an object in the file. */
export interface PdfObject {
  number: number;
  /** The object's text up to its stream data, if it has any. */
  head: string;
  /** Where `head` starts in the file. */
  at: number;
  /** Where its stream's data lies in the file and its dictionary's entries, if it is a stream. */
  stream: { start: number; end: number; entries: DictionaryEntry[] } | null;
}

export interface PdfObjects {
  /** Every definition, in file order: an update's comes after what it replaces. */
  all: PdfObject[];
  /** The last definition of each number, the one the file's updates leave in force. */
  byNumber: Map<number, PdfObject>;
}

/** One entry of a dictionary: its key (with `#xx` escapes read), its value's text and place. */
export interface DictionaryEntry {
  key: string;
  value: string;
  /** Where the value starts and ends in the text it was read from. */
  start: number;
  end: number;
}

const WHITE = new Set(["\0", "\t", "\n", "\f", "\r", " "]);
const DELIMITERS = new Set(["(", ")", "<", ">", "[", "]", "{", "}", "/", "%"]);
const isRegular = (char: string | undefined) =>
  char !== undefined && !WHITE.has(char) && !DELIMITERS.has(char);

function skipBlank(text: string, at: number): number {
  while (at < text.length) {
    if (WHITE.has(text[at])) at++;
    else if (text[at] === "%") {
      while (at < text.length && text[at] !== "\n" && text[at] !== "\r") at++;
    } else break;
  }
  return at;
}

function regularEnd(text: string, at: number): number {
  while (isRegular(text[at])) at++;
  return at;
}

/** A name's text with its `#xx` escapes read, as the library reads it. */
export const decodeName = (raw: string) =>
  raw.replace(/#([0-9A-Fa-f]{2})/g, (_, hex: string) => String.fromCharCode(parseInt(hex, 16)));

/** Where the value that starts at `at` ends, or -1 where the text ends first. */
function valueEnd(text: string, at: number): number {
  const char = text[at];
  if (char === undefined) return -1;
  if (char === "<" && text[at + 1] === "<") {
    const read = readEntries(text, at + 2, ">>");
    return read ? read.end : -1;
  }
  if (char === "<") {
    const close = text.indexOf(">", at);
    return close < 0 ? -1 : close + 1;
  }
  if (char === "(") {
    let depth = 0;
    for (let i = at; i < text.length; i++) {
      if (text[i] === "\\") i++;
      else if (text[i] === "(") depth++;
      else if (text[i] === ")" && --depth === 0) return i + 1;
    }
    return -1;
  }
  if (char === "[") {
    for (let i = skipBlank(text, at + 1); i < text.length; i = skipBlank(text, i)) {
      if (text[i] === "]") return i + 1;
      const end = valueEnd(text, i);
      if (end < 0) return -1;
      i = end;
    }
    return -1;
  }
  if (char === "/") return regularEnd(text, at + 1);
  if (char === ">" || char === "]" || char === ")" || char === "{" || char === "}") return at + 1;
  const end = regularEnd(text, at);
  // An integer followed by a generation and R is one reference.
  if (/^\d+$/.test(text.slice(at, end))) {
    const reference = /^\s+\d+\s+R(?![^\0\t\n\f\r ()<>[\]{}/%])/.exec(text.slice(end, end + 24));
    if (reference) return end + reference[0].length;
  }
  return end;
}

/**
 * The entries from `at` up to `close` (">>" for a dictionary, "ID" for an inline image's),
 * and where the closing token ends; null where the text ends first. A key that is no name is
 * skipped, as the library skips it.
 */
export function readEntries(
  text: string,
  at: number,
  close: ">>" | "ID",
): { entries: DictionaryEntry[]; end: number } | null {
  const entries: DictionaryEntry[] = [];
  for (let i = skipBlank(text, at); i < text.length; i = skipBlank(text, i)) {
    if (
      close === ">>"
        ? text.startsWith(">>", i)
        : /^ID(?![^\0\t\n\f\r ()<>[\]{}/%])/.test(text.slice(i, i + 3))
    ) {
      return { entries, end: i + 2 };
    }
    if (text[i] !== "/") {
      const end = valueEnd(text, i);
      if (end < 0) return null;
      i = Math.max(end, i + 1);
      continue;
    }
    const keyEnd = regularEnd(text, i + 1);
    const start = skipBlank(text, keyEnd);
    const end = valueEnd(text, start);
    if (end < 0) return null;
    entries.push({
      key: decodeName(text.slice(i + 1, keyEnd)),
      value: text.slice(start, end),
      start,
      end,
    });
    i = end;
  }
  return null;
}

/** The top-level entries of the dictionary that opens `head` (after any whitespace), or none. */
export function dictionaryOf(head: string): DictionaryEntry[] {
  const open = skipBlank(head, 0);
  if (!head.startsWith("<<", open)) return [];
  return readEntries(head, open + 2, ">>")?.entries ?? [];
}

/**
 * The value the library reads for the first of `keys` the dictionary holds (a later entry of
 * the same key replaces an earlier one), or undefined.
 */
export function entryOf(
  entries: readonly DictionaryEntry[],
  ...keys: string[]
): DictionaryEntry | undefined {
  for (const key of keys) {
    const found = entries.findLast((entry) => entry.key === key);
    if (found) return found;
  }
  return undefined;
}

/** The values of an array's text, in order; a value that is no array is its one item. */
export function itemsOf(value: string): string[] {
  if (!value.startsWith("[")) return [value];
  const items: string[] = [];
  for (let at = skipBlank(value, 1); at < value.length && value[at] !== "]";) {
    const end = valueEnd(value, at);
    if (end < 0) break;
    items.push(value.slice(at, end));
    at = skipBlank(value, Math.max(end, at + 1));
  }
  return items;
}

/** The object a value refers to, if it is a reference. */
export function referenceOf(value: string): number | null {
  const match = /^(\d+)\s+\d+\s+R$/.exec(value);
  return match ? Number(match[1]) : null;
}

/** Every object a value refers to, at any depth. */
export const referencesIn = (value: string) =>
  [...value.matchAll(/(\d+)\s+\d+\s+R(?![^\0\t\n\f\r ()<>[\]{}/%])/g)].map((match) =>
    Number(match[1]),
  );

/**
 * A value as the library sees it: a reference followed to the object it names (once: the
 * library reads no reference to a reference for a number), or undefined where that object is
 * not in the file's top level.
 */
export function resolved(value: string, objects: PdfObjects): string | undefined {
  const number = referenceOf(value);
  if (number === null) return value;
  const target = objects.byNumber.get(number);
  if (!target || target.stream) return target ? "" : undefined;
  return target.head.trim();
}

/** A value's number, or null where it is none. */
export function numberOf(value: string | undefined): number | null {
  if (value === undefined || !/^[+-]?(\d+\.?\d*|\.\d+)$/.test(value)) return null;
  return Number(value);
}

/** The names a value holds: one name, or an array's names in order. */
export function namesOf(value: string | undefined): string[] {
  if (value === undefined) return [];
  return [...value.matchAll(/\/([^\0\t\n\f\r ()<>[\]{}/%]*)/g)].map((match) =>
    decodeName(match[1]),
  );
}

/** Where a stream's data ends: at its stated length where "endstream" follows, else before the next. */
function streamEnd(text: string, start: number, length: number | null): number {
  if (length !== null && length >= 0) {
    const after = text.slice(start + length, start + length + 12);
    if (/^\s*endstream/.test(after)) return start + length;
  }
  const found = text.indexOf("endstream", start);
  return found < 0 ? text.length : found;
}

const dataStartAfter = (text: string, keyword: number) => {
  let at = keyword + "stream".length;
  if (text[at] === "\r") at++;
  if (text[at] === "\n") at++;
  return at;
};

/**
 * The file's top-level objects, with their streams placed. What a stream holds is not read for
 * objects: an attached file may hold objects of its own.
 */
export function readObjects(text: string): PdfObjects {
  const all: PdfObject[] = [];
  const byNumber = new Map<number, PdfObject>();
  const lengths = new Map<PdfObject, string | undefined>();
  const start = /(\d+)\s+\d+\s+obj\b/g;
  // Whichever comes first ends the object's head.
  const close = /stream|endobj/g;
  for (let found = start.exec(text); found; found = start.exec(text)) {
    const from = found.index + found[0].length;
    close.lastIndex = from;
    const ending = close.exec(text);
    const isStream = ending?.[0] === "stream";
    const stop = ending ? ending.index : text.length;
    const head = text.slice(from, stop);
    const object: PdfObject = { number: Number(found[1]), head, at: from, stream: null };
    all.push(object);
    byNumber.set(object.number, object);
    start.lastIndex = stop;
    if (isStream) {
      const entries = dictionaryOf(head);
      const length = entryOf(entries, "Length")?.value;
      lengths.set(object, length);
      const data = dataStartAfter(text, stop);
      object.stream = { start: data, end: streamEnd(text, data, numberOf(length)), entries };
      start.lastIndex = object.stream.end;
    }
  }
  const objects = { all, byNumber };
  // A stream's length may be an object of its own, defined after the stream.
  for (const [object, length] of lengths) {
    if (length === undefined || referenceOf(length) === null) continue;
    const stream = object.stream!;
    stream.end = streamEnd(text, stream.start, numberOf(resolved(length, objects)));
  }
  return objects;
}
