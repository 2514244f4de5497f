// PDFs whose streams decode to gigabytes, written in every spelling the PDF library reads, for
// the decode count's tests in Node and in the browser. The data is made without ever holding
// what it stands for: zeros compress a thousandfold per Flate layer.
import { constants, deflateRawSync, deflateSync } from "node:zlib";

export const MiB = 1024 ** 2;
export const GiB = 1024 ** 3;

const deflate = (data: Uint8Array) => deflateSync(data, { level: 9 });

/**
 * Raw deflate blocks, none final, of `size` zeros. A block of zeros refers back only to the
 * byte before it, itself a zero: repeated, it stays valid. A full flush ends it on a byte.
 */
function rawZeros(size: number): Buffer[] {
  const chunk = Math.min(size, 64 * MiB);
  const block = deflateRawSync(Buffer.alloc(chunk), {
    level: 9,
    finishFlush: constants.Z_FULL_FLUSH,
  });
  return Array.from({ length: Math.ceil(size / chunk) }, () => block);
}

/** The zlib data of `size` zeros (a multiple of 64 MiB past that), checksum and all. */
export function flateOfZeros(size: number, before: Buffer[] = []): Buffer {
  const adler = Buffer.alloc(4);
  adler.writeUInt32BE((((size % 65521) << 16) | 1) >>> 0);
  return Buffer.concat([
    Buffer.from([0x78, 0xda]),
    ...before,
    ...rawZeros(size),
    deflateRawSync(Buffer.alloc(0)),
    adler,
  ]);
}

/** Flate of Flate of `size` zeros: a few kilobytes for gigabytes. */
export const nestedFlate = (size: number) => deflate(flateOfZeros(size));

/** ASCIIHexDecode's text of `data`. */
export const asciiHex = (data: Uint8Array) => Buffer.from(`${Buffer.from(data).toString("hex")}>`);

/** ASCII85Decode's text of `data`, four zeros written "z". */
export function ascii85(data: Uint8Array): Buffer {
  let text = "";
  for (let at = 0; at < data.length; at += 4) {
    const group = Buffer.alloc(4);
    Buffer.from(data.subarray(at, at + 4)).copy(group);
    const taken = Math.min(4, data.length - at);
    let value = group.readUInt32BE(0);
    if (value === 0 && taken === 4) {
      text += "z";
      continue;
    }
    const digits: string[] = [];
    for (let i = 0; i < 5; i++) {
      digits.unshift(String.fromCharCode(0x21 + (value % 85)));
      value = Math.floor(value / 85);
    }
    text += digits.slice(0, taken + 1).join("");
  }
  return Buffer.from(`${text}~>`);
}

/** RunLengthDecode of `count` zeros (a multiple of 128): each pair stands for 128 of them. */
export function runLengthOfZeros(count: number): Buffer {
  const runs = Buffer.alloc((count / 128) * 2 + 1);
  for (let i = 0; i < count / 128; i++) runs[2 * i] = 0x81;
  runs[runs.length - 1] = 128;
  return runs;
}

/**
 * LZWDecode of about `count` zeros: after each clear, a zero and then the codes 258, 259, …
 * that each stand for one zero more than the last, kept to nine bits so the pattern repeats on a
 * byte boundary every eight rounds and Flate over it shrinks it again.
 */
export function lzwOfZeros(count: number): Buffer {
  const round = [256, 0, ...Array.from({ length: 250 }, (_, i) => 258 + i)];
  const zerosPerRound = 1 + (250 * 253) / 2;
  const bits: number[] = [];
  for (let r = 0; r < 8; r++)
    for (const code of round) for (let b = 8; b >= 0; b--) bits.push((code >> b) & 1);
  const block = Buffer.alloc(bits.length / 8);
  bits.forEach((bit, i) => (block[i >> 3] |= bit << (7 - (i & 7))));
  const blocks = Math.ceil(count / (8 * zerosPerRound));
  return Buffer.concat([...Array.from({ length: blocks }, () => block), Buffer.from([0x80, 0x80])]);
}

/** `data` under the PNG "Up" predictor in rows of `columns` bytes (DecodeParms Predictor 12). */
export function pngUp(data: Uint8Array, columns: number): Buffer {
  const rows = Math.ceil(data.length / columns);
  const out = Buffer.alloc(rows * (columns + 1));
  for (let r = 0; r < rows; r++) {
    out[r * (columns + 1)] = 2;
    for (let i = 0; i < columns; i++) {
      const at = r * columns + i;
      const up = r > 0 ? data[at - columns] : 0;
      out[r * (columns + 1) + 1 + i] = ((at < data.length ? data[at] : 0) - up) & 0xff;
    }
  }
  return out;
}

/** One object of a test file: its body, and whether it lives in the file's object stream. */
export interface TestObject {
  body: string | Buffer;
  packed?: boolean;
}

/** A stream object's body: its dictionary's inside, what stands between ">>" and "stream". */
export function streamBody(dictionary: string, data: Buffer, between = "\n"): Buffer {
  return Buffer.concat([
    Buffer.from(`<< ${dictionary} >>${between}stream\n`),
    data,
    Buffer.from("\nendstream"),
  ]);
}

/**
 * An object stream's body holding `members` (number and body), Flate-compressed; its /Length
 * written as `length` where given (a reference, say), else as it is.
 */
export function objectStreamBody(members: [number, string | Buffer][], length?: string): Buffer {
  const texts = members.map(([, body]) => Buffer.from(`${body}\n`));
  let offset = 0;
  const header = members.map(([num], i) => {
    const pair = `${num} ${offset}`;
    offset += texts[i].length;
    return pair;
  });
  const head = Buffer.from(`${header.join(" ")}\n`);
  const data = deflate(Buffer.concat([head, ...texts]));
  return streamBody(
    `/Type /ObjStm /N ${members.length} /First ${head.length} /Filter /FlateDecode /Length ${length ?? data.length}`,
    data,
  );
}

/**
 * A PDF of `objects`, numbered from 1 (1 the catalog). Packed objects go into one object stream
 * and the file then has a cross-reference stream; otherwise a table.
 */
export function pdfFile(objects: TestObject[]): Buffer {
  const packed = objects.flatMap((object, i) => (object.packed ? [i + 1] : []));
  const all = [...objects];
  const objectStream = packed.length ? all.length + 1 : 0;
  if (objectStream) {
    all.push({ body: objectStreamBody(packed.map((num) => [num, objects[num - 1].body])) });
  }
  const parts: Buffer[] = [Buffer.from("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n", "latin1")];
  let at = parts[0].length;
  const offsets: number[] = [];
  all.forEach((object, i) => {
    if (object.packed) return;
    const text = Buffer.concat([
      Buffer.from(`${i + 1} 0 obj\n`),
      Buffer.from(object.body),
      Buffer.from("\nendobj\n"),
    ]);
    offsets[i + 1] = at;
    parts.push(text);
    at += text.length;
  });
  if (!objectStream) {
    const rows = all.map((_, i) => `${String(offsets[i + 1]).padStart(10, "0")} 00000 n \n`);
    parts.push(
      Buffer.from(
        `xref\n0 ${all.length + 1}\n0000000000 65535 f \n${rows.join("")}` +
          `trailer\n<< /Size ${all.length + 1} /Root 1 0 R >>\nstartxref\n${at}\n%%EOF\n`,
      ),
    );
    return Buffer.concat(parts);
  }
  // A cross-reference stream: a type byte, four bytes of offset or object stream, two of index.
  const xref = all.length + 1;
  const rows: Buffer[] = [Buffer.from([0, 0, 0, 0, 0, 0xff, 0xff])];
  for (let num = 1; num <= xref; num++) {
    const row = Buffer.alloc(7);
    if (num === xref) {
      row[0] = 1;
      row.writeUInt32BE(at, 1);
    } else if (objects[num - 1]?.packed) {
      row[0] = 2;
      row.writeUInt32BE(objectStream, 1);
      row.writeUInt16BE(packed.indexOf(num), 5);
    } else {
      row[0] = 1;
      row.writeUInt32BE(offsets[num], 1);
    }
    rows.push(row);
  }
  const table = Buffer.concat(rows);
  parts.push(
    Buffer.from(`${xref} 0 obj\n`),
    streamBody(
      `/Type /XRef /Size ${xref + 1} /W [1 4 2] /Root 1 0 R /Length ${table.length}`,
      table,
    ),
    Buffer.from(`\nendobj\nstartxref\n${at}\n%%EOF\n`),
  );
  return Buffer.concat(parts);
}

/** A one-page file whose page's content stream is object 4, and `extra` objects from 5 on. */
export function pageFile(contents: TestObject, extra: TestObject[] = []): Buffer {
  return pdfFile([
    { body: "<< /Type /Catalog /Pages 2 0 R >>" },
    { body: "<< /Type /Pages /Kids [3 0 R] /Count 1 >>" },
    { body: "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>" },
    contents,
    ...extra,
  ]);
}

/** The zlib data of `size` zeros whose first stored block holds the text "endstream". */
export const flateAfterEndstream = (size: number) =>
  flateOfZeros(size, [
    Buffer.concat([Buffer.from([0, 11, 0, 0xf4, 0xff]), Buffer.from("\nendstream\n")]),
  ]);

/**
 * Files whose content stream decodes to `size` zeros or so, one for each way of writing it that
 * a count reading the file by its text alone missed.
 */
export const BOMB_SPELLINGS: Record<string, (size: number) => Buffer> = {
  "an indirect /Filter": (size) => {
    const data = nestedFlate(size);
    return pageFile({ body: streamBody(`/Filter 5 0 R /Length ${data.length}`, data) }, [
      { body: "[/FlateDecode /FlateDecode]" },
    ]);
  },
  "filter names with #xx escapes": (size) => {
    const data = nestedFlate(size);
    return pageFile({
      body: streamBody(`/Fil#74er [/Fl#61teDecode /Fl#61teDecode] /Length ${data.length}`, data),
    });
  },
  "a comment between >> and stream": (size) => {
    const data = nestedFlate(size);
    return pageFile({
      body: streamBody(
        `/Filter [/FlateDecode /FlateDecode] /Length ${data.length}`,
        data,
        " % note\n",
      ),
    });
  },
  'a string holding "<<", ">>", "stream" and "%"': (size) => {
    const data = nestedFlate(size);
    return pageFile({
      body: streamBody(
        `/Filter [/Fl /Fl] /Length ${data.length} /Note (a \\) >> % << stream) /Hex <3e3e>`,
        data,
      ),
    });
  },
  "/F for /Filter, abbreviated": (size) => {
    const data = nestedFlate(size);
    return pageFile({ body: streamBody(`/F [/Fl /Fl] /Length ${data.length}`, data) });
  },
  "ASCIIHex before Flate": (size) => {
    const data = asciiHex(flateOfZeros(size));
    return pageFile({ body: streamBody(`/Filter [/AHx /Fl] /Length ${data.length}`, data) });
  },
  "ASCII85 before Flate": (size) => {
    const data = ascii85(flateOfZeros(size));
    return pageFile({
      body: streamBody(`/Filter [/A85 /FlateDecode] /Length ${data.length}`, data),
    });
  },
  "LZW behind Flate": (size) => {
    const data = deflate(lzwOfZeros(size));
    return pageFile({ body: streamBody(`/Filter [/Fl /LZW] /Length ${data.length}`, data) });
  },
  "RunLength behind Flate": (size) => {
    const data = deflate(runLengthOfZeros(Math.ceil(size / 128) * 128));
    return pageFile({ body: streamBody(`/Filter [/Fl /RL] /Length ${data.length}`, data) });
  },
  "a PNG predictor between Flates": (size) => {
    const data = deflate(pngUp(nestedFlate(size), 64));
    return pageFile({
      body: streamBody(
        `/Filter [/Fl /Fl /Fl] /DecodeParms [<< /Predictor 12 /Columns 64 >> null null] /Length ${data.length}`,
        data,
      ),
    });
  },
  "the filters in an object stream": (size) => {
    const data = nestedFlate(size);
    return pageFile({ body: streamBody(`/Filter 5 0 R /Length ${data.length}`, data) }, [
      { body: "[/FlateDecode /FlateDecode]", packed: true },
    ]);
  },
  'a length in an object stream, the data holding "endstream"': (size) => {
    const data = flateAfterEndstream(size);
    return pageFile({ body: streamBody("/Filter /FlateDecode /Length 5 0 R", data) }, [
      { body: `${data.length}`, packed: true },
    ]);
  },
};
