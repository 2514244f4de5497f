// The inline images of a content stream (BI, its entries, ID, the data, EI), read from the
// stream's text as it comes, piece by piece: an image's entries may run on into the next piece.
// The entries are read as the library's parser reads them (pdfSyntax.ts).
import { NeedMore, parseInlineImage, type PdfDict, type ValuePlace } from "./pdfSyntax";
import { WIDTH_KEYS } from "./pictureObjects";

export interface InlineImage {
  dict: PdfDict;
  /** Where the values of its width entries lie, counted as its entries' places are. */
  widths: ValuePlace[];
  /** The image's data, up to its EI or as far as the stream goes. */
  data: Uint8Array;
  /** Where its entries' places are counted from, in the stream's decoded bytes. */
  offset: number;
}

/** The most of a stream kept back for an image whose entries or data run on. */
const CARRY_MOST = 1024 * 1024;

const isBlank = (char: string | undefined) =>
  char === " " || char === "\n" || char === "\r" || char === "\t" || char === "\f" || char === "\0";
const isDelimiter = (char: string) => "()<>[]{}/%".includes(char);

const latin1 = new TextDecoder("latin1");

/** The entries after a BI that ends at `at`, or null where the bytes end before its ID. */
function entriesAt(bytes: Uint8Array, at: number, final: boolean) {
  try {
    return parseInlineImage(bytes, at, final, WIDTH_KEYS);
  } catch (err) {
    if (err instanceof NeedMore) return null;
    throw err;
  }
}

function joined(a: Uint8Array, b: Uint8Array): Uint8Array {
  if (a.length === 0) return b;
  const whole = new Uint8Array(a.length + b.length);
  whole.set(a);
  whole.set(b, a.length);
  return whole;
}

/**
 * Reads the pieces of one content stream's decoded bytes as they come, handing each inline
 * image to `found` once its data has ended (or the stream has).
 */
export function inlineImageReader(found: (image: InlineImage) => void) {
  let carry: Uint8Array = new Uint8Array(0);
  /** Where the carried bytes start in the stream. */
  let carriedFrom = 0;

  const scan = (bytes: Uint8Array, final: boolean): number => {
    const text = latin1.decode(bytes);
    const operator = /BI/g;
    const dataEnd = /\sEI(?=\s|$)/g;
    let read = 0;
    for (let match = operator.exec(text); match; match = operator.exec(text)) {
      const at = match.index;
      const before = text[at - 1];
      const after = text[at + 2];
      if (at > 0 && !isBlank(before) && !isDelimiter(before)) continue;
      if (after !== undefined && !isBlank(after) && after !== "/") continue;
      const image = entriesAt(bytes, at + 2, final);
      if (!image) return final ? text.length : at;
      // One blank after ID, and the data runs to an EI between blanks.
      const data = image.end + (isBlank(text[image.end]) ? 1 : 0);
      dataEnd.lastIndex = data;
      const end = dataEnd.exec(text);
      if (!end && !final) return at;
      read = end ? end.index : text.length;
      found({
        dict: image.dict,
        widths: image.places,
        data: bytes.subarray(data, read),
        offset: carriedFrom,
      });
      operator.lastIndex = read;
    }
    // An operator split between pieces is read again with the next piece.
    return Math.max(read, text.length - 3, 0);
  };

  return {
    push(piece: Uint8Array) {
      const bytes = joined(carry, piece);
      let resume = scan(bytes, false);
      // An image that runs on past what can be kept is read no further.
      if (bytes.length - resume > CARRY_MOST) resume = Math.max(0, bytes.length - 3);
      carry = bytes.slice(resume);
      carriedFrom += resume;
    },
    end() {
      scan(carry, true);
      carry = new Uint8Array(0);
    },
  };
}
