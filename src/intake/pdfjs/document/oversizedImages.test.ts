import { execFileSync } from "node:child_process";
import { deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { patched, readPictures } from "./oversizedImages";

const LIMIT = 1_000_000;

/** A stream object: its dictionary's entries (the length added), its data, and what ends its keyword's line. */
interface Stream {
  dictionary: string;
  data: Uint8Array | string;
  line?: string;
}

const latin1 = (text: string) => Uint8Array.from(text, (char) => char.charCodeAt(0));

/** A file of numbered objects (1 is the page tree's root), written as a PDF lays them out. */
function pdfOf(objects: (string | Stream)[], trailer = "<< /Root 9 0 R >>"): Uint8Array {
  const parts = objects.map((object, i) => {
    if (typeof object === "string") return latin1(`${i + 1} 0 obj\n${object}\nendobj\n`);
    const data = typeof object.data === "string" ? latin1(object.data) : object.data;
    return Buffer.concat([
      latin1(
        `${i + 1} 0 obj\n<< ${object.dictionary} /Length ${data.length} >>\nstream${object.line ?? "\n"}`,
      ),
      data,
      latin1("\nendstream\nendobj\n"),
    ]);
  });
  return Buffer.concat([latin1("%PDF-1.7\n"), ...parts, latin1(`trailer\n${trailer}\n%%EOF\n`)]);
}

const image = (width: number | string, height: number | string, more = "") =>
  `<< /Type /XObject /Subtype /Image /Width ${width} /Height ${height}${more} /Length 3 >>\nstream\nabc\nendstream`;

/** An attached file's bytes: an "endstream" of its own, then a picture past the limit. */
const ATTACHED =
  "endstream\n9 0 obj\n<< /Type /XObject /Subtype /Image /Width 100000 /Height 100000 /Length 3 >>\nstream\nabc\nendstream\nendobj\n";

/** Which of the first three pages draw a picture left out. */
async function pagesOf(file: Uint8Array): Promise<number[]> {
  const { leavesOut } = await readPictures(file, LIMIT);
  const pages = [1, 2, 3];
  const named = await Promise.all(pages.map(leavesOut));
  return pages.filter((_, i) => named[i]);
}

/** Every page, where the pages cannot be told apart. */
const EVERY = [1, 2, 3];

describe("the pages that draw a picture too large to decode", () => {
  it.each<[string, string[], number[]]>([
    [
      "the page whose resources name it, not the one beside it",
      [
        "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 4 0 R >> >> >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
        image(1000, 1001),
        image(1000, 1000),
      ],
      [1],
    ],
    [
      "through indirect resources and a form it draws, on the second page",
      [
        "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 1 0 R >>",
        "<< /Type /Page /Parent 1 0 R /Resources 4 0 R >>",
        "<< /XObject << /Fm0 5 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /Resources << /XObject << /Im1 6 0 R >> >> /Length 0 >>\nstream\n\nendstream",
        image(100000, 100000),
      ],
      [2],
    ],
    [
      "every page that inherits its tree's resources",
      [
        "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 /Resources << /XObject << /Im0 4 0 R >> >> >>",
        "<< /Type /Page /Parent 1 0 R >>",
        "<< /Type /Page /Parent 1 0 R >>",
        image(2000, 2000),
      ],
      [1, 2],
    ],
    [
      "none where every picture is within the limit",
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 3 0 R >> >> >>",
        image(1000, 1000),
      ],
      [],
    ],
    [
      "every page where the pages are packed away",
      ["<< /Type /ObjStm /N 2 /First 8 /Length 3 >>\nstream\nabc\nendstream", image(5000, 5000)],
      EVERY,
    ],
    [
      "the page of a picture whose size lies in objects of its own",
      [
        "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 4 0 R >> >> >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
        image("6 0 R", "7 0 R"),
        image("8 0 R", "8 0 R"),
        "100000",
        "100000",
        "1000",
      ],
      [1],
    ],
    [
      "a picture whose W the library reads before its Width",
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 3 0 R >> >> >>",
        image(10, 10, " /W 100000 /H 100000"),
      ],
      [1],
    ],
    [
      // The library draws nothing of a picture without a size, and a mask at its picture's.
      "a picture without a size, not its mask without one",
      [
        "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 4 0 R >> >> >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
        "<< /Type /XObject /Subtype /Image /Height 10 /Length 3 >>\nstream\nabc\nendstream",
        image(10, 10, " /SMask 6 0 R"),
        "<< /Type /XObject /Subtype /Image /Length 3 >>\nstream\nabc\nendstream",
      ],
      [1],
    ],
    // The file is read as the library's parser reads it, not by the words in its text.
    [
      'a picture whose dictionary holds "stream" and "endobj" in a string',
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 3 0 R >> >> >>",
        "<< /Type /XObject /Subtype /Image /Alt (a stream, endobj) /Width 100000 /Height 100000 /Length 3 >>\nstream\nabc\nendstream",
      ],
      [1],
    ],
    [
      'a page whose dictionary holds "endobj" in a string',
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Title (see endobj) /Resources << /XObject << /Im0 3 0 R >> >> >>",
        image(100000, 100000),
      ],
      [1],
    ],
    [
      "a picture whose object header holds a comment",
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 4 0 R >> >> >>",
        `<< >>\nendobj\n4 0 % moved\nobj\n${image(100000, 100000)}`,
      ],
      [1],
    ],
    [
      'a picture after a stream ended by a misspelled "endstream"',
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 4 0 R >> >> >>",
        "<< /Length 99 >>\nstream\nabc\nendsteam",
        image(100000, 100000),
      ],
      [1],
    ],
    [
      "not a picture inside another stream's data, its length an object of its own",
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 9 0 R >> >> >>",
        `<< /Length 4 0 R >>\nstream\n${ATTACHED}\nendstream`,
        `${ATTACHED.length}`,
      ],
      [],
    ],
    [
      "every page where the object stream's type is written with an escape",
      [
        "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 4 0 R >> >> >>",
        "<< /Type /Page /Parent 1 0 R >>",
        image(1000, 1000),
        image(5000, 5000),
        "<< /Type /Obj#53tm /N 2 /First 8 /Length 3 >>\nstream\nabc\nendstream",
      ],
      EVERY,
    ],
    [
      "not the page inheriting a tree whose entry after its resources names a picture",
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 /Resources << /ProcSet [/PDF] >> /Thumb 3 0 R >>",
        "<< /Type /Page /Parent 1 0 R >>",
        image(5000, 5000),
      ],
      [],
    ],
    [
      "not a page whose string names a picture's object",
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << >> /Title (3 0 R) >>",
        image(5000, 5000),
      ],
      [],
    ],
    [
      "the pages its tree's kids name, not one in a comment among them",
      [
        "<< /Type /Pages /Kids [2 0 R % 3 0 R\n] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 4 0 R >> >> >>",
        image(5000, 5000),
      ],
      [],
    ],
  ])("%s", async (_, objects, pages) => {
    expect(await pagesOf(pdfOf(objects))).toEqual(pages);
  });
});

const u32 = (value: number) => [
  value >>> 24,
  (value >> 16) & 0xff,
  (value >> 8) & 0xff,
  value & 0xff,
];

/** A 64 × 64 picture by ImageMagick in `format`, its own header then made to say `width` × `height`. */
function madeSaying(format: "jpg" | "j2k", width: number, height: number): Uint8Array {
  const made = new Uint8Array(
    execFileSync("/usr/bin/convert", ["-size", "64x64", "gradient:red-blue", `${format}:-`]),
  );
  const view = new DataView(made.buffer);
  if (format === "j2k") {
    // SIZ follows SOC: its image width and height, with no offset.
    view.setUint32(8, width);
    view.setUint32(12, height);
    return made;
  }
  for (let at = 2; ; at += 2 + view.getUint16(at + 2)) {
    if (made[at + 1] === 0xc0) {
      view.setUint16(at + 5, height);
      view.setUint16(at + 7, width);
      return made;
    }
  }
}

/** A JBIG2 stream of one segment, the page information of a page of `width` × `height`. */
const jbig2Page = (width: number, height: number) =>
  Uint8Array.from([
    ...u32(0),
    48,
    0,
    1,
    ...u32(19),
    ...u32(width),
    ...u32(height),
    ...u32(0),
    ...u32(0),
    0,
    0,
    0,
  ]);

/** JPEG APP segments of 64 KiB, `count` of them, between the start of image and the rest. */
function withAppSegments(jpeg: Uint8Array, count: number): Uint8Array {
  const app = new Uint8Array(65537);
  app.set([0xff, 0xe2, 0xff, 0xff]);
  return Buffer.concat([
    jpeg.subarray(0, 2),
    ...Array<Uint8Array>(count).fill(app),
    jpeg.subarray(2),
  ]);
}

const pictureDictionary = (filters: string) =>
  `/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter ${filters}`;

/** Two pages: the first draws `picture`, the second an honest 64 × 64 JPEG. */
const besideAnHonestJpeg = (picture: Stream) =>
  pdfOf([
    "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 4 0 R >> >> >>",
    "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
    picture,
    { dictionary: pictureDictionary("/DCTDecode"), data: madeSaying("jpg", 64, 64) },
  ]);

describe("a picture's size, the larger of its dictionary's and its codestream's", () => {
  const lying = madeSaying("jpg", 65500, 65500);
  it.each<[string, Stream, number[]]>([
    [
      "a JPEG whose frame says 65500 × 65500",
      { dictionary: pictureDictionary("/DCTDecode"), data: lying },
      [1],
    ],
    [
      "the same JPEG, its names written with escapes",
      {
        dictionary: pictureDictionary("/DC#54Decode").replace("/Image", "/Im#61ge"),
        data: lying,
      },
      [1],
    ],
    [
      "the same JPEG behind a Flate filter",
      { dictionary: pictureDictionary("[/FlateDecode /DCTDecode]"), data: deflateSync(lying) },
      [1],
    ],
    [
      "the same JPEG behind ASCIIHex and Flate, abbreviated",
      {
        dictionary: pictureDictionary("[/AHx /Fl /DCT]"),
        data: Buffer.from(deflateSync(lying)).toString("hex") + ">",
      },
      [1],
    ],
    [
      "behind Flate, a frame after 17 MiB of APP segments, past what is read for it",
      {
        dictionary: pictureDictionary("[/FlateDecode /DCTDecode]"),
        data: deflateSync(withAppSegments(madeSaying("jpg", 64, 64), 260)),
      },
      [1],
    ],
    [
      "behind Flate, a frame after 3 MiB of APP segments",
      {
        dictionary: pictureDictionary("[/FlateDecode /DCTDecode]"),
        data: deflateSync(withAppSegments(madeSaying("jpg", 64, 64), 48)),
      },
      [],
    ],
    [
      // The library reads what is not read here: the picture may be of any size.
      "behind Flate with a predictor",
      {
        dictionary:
          pictureDictionary("[/FlateDecode /DCTDecode]") +
          " /DecodeParms [<< /Predictor 12 /Columns 4 >> null]",
        data: deflateSync(madeSaying("jpg", 64, 64)),
      },
      [1],
    ],
    [
      "behind filters in an object not read here",
      { dictionary: pictureDictionary("20 0 R"), data: madeSaying("jpg", 64, 64) },
      [1],
    ],
    [
      "a dictionary of 100000 × 100000 over a JPEG of 64 × 64",
      {
        dictionary: pictureDictionary("/DCTDecode").replace(
          "/Width 64 /Height 64",
          "/Width 100000 /Height 100000",
        ),
        data: madeSaying("jpg", 64, 64),
      },
      [1],
    ],
    [
      "a JPEG 2000 codestream whose SIZ says 40000 × 40000",
      { dictionary: pictureDictionary("/JPXDecode"), data: madeSaying("j2k", 40000, 40000) },
      [1],
    ],
    [
      "a JPEG 2000 codestream of 64 × 64",
      { dictionary: pictureDictionary("/JPXDecode"), data: madeSaying("j2k", 64, 64) },
      [],
    ],
    [
      "a JBIG2 page of 60000 × 60000",
      {
        dictionary: pictureDictionary("/JBIG2Decode").replace("/DeviceRGB", "/DeviceGray"),
        data: jbig2Page(60000, 60000),
      },
      [1],
    ],
    // The library's parser steps past the whole line of the stream keyword to the data.
    [
      "the same JBIG2 page, blanks at the end of its stream keyword's line",
      {
        dictionary: pictureDictionary("/JBIG2Decode").replace("/DeviceRGB", "/DeviceGray"),
        data: jbig2Page(60000, 60000),
        line: " \r\n",
      },
      [1],
    ],
    // Only a dictionary's /Encrypt entry says the file is encrypted, not a string that names it.
    [
      "the JPEG whose frame says 65500 × 65500, a string in its dictionary naming /Encrypt",
      { dictionary: `${pictureDictionary("/DCTDecode")} /Alt (/Encrypt 8 0 R)`, data: lying },
      [1],
    ],
    // ASCIIHex passes over what is no hex digit, as the library's filter does.
    [
      "the same JPEG behind ASCIIHex and Flate, a stray letter in the hex",
      {
        dictionary: pictureDictionary("[/AHx /Fl /DCT]"),
        data: `g${Buffer.from(deflateSync(lying)).toString("hex")}>`,
      },
      [1],
    ],
  ])("%s", async (_, picture, pages) => {
    expect(await pagesOf(besideAnHonestJpeg(picture))).toEqual(pages);
  });

  it("is not read from an encrypted file's ciphertext", async () => {
    const file = pdfOf(
      [
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Resources << /XObject << /Im0 3 0 R >> >> >>",
        { dictionary: pictureDictionary("/DCTDecode"), data: lying },
      ],
      "<< /Root 9 0 R /Encrypt 8 0 R >>",
    );
    expect(await pagesOf(file)).toEqual([]);
  });
});

/** A page whose contents (object 3) draw `content`, Flate-compressed unless `stored`. */
function pageDrawing(content: string, stored = false, more: string[] = []) {
  return pdfOf([
    "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 1 0 R /Contents 3 0 R /Resources << /XObject << /Fm0 4 0 R >> >> >>",
    stored
      ? { dictionary: "", data: content }
      : { dictionary: "/Filter /FlateDecode", data: deflateSync(latin1(content)) },
    ...more,
  ]);
}

const hexOf = (bytes: Uint8Array) => Buffer.from(bytes).toString("hex");

/** Content with an "endstream" in it, an inline image past the limit after that. */
const TWICE_ENDED = "q Q\nendstream\nq BI /W 100000 /H 100000 /CS /G /BPC 8 ID \0 EI Q";

describe("the inline images of a page's content", () => {
  const lying = madeSaying("jpg", 65500, 65500);
  it.each<[string, Uint8Array, number[]]>([
    [
      "declaring 100000 × 100000",
      pageDrawing("q BI /W 100000 /H 100000 /CS /G /BPC 8 ID \0\0\0 EI Q"),
      [1],
    ],
    ["declaring 100 × 100", pageDrawing("q BI /W 100 /H 100 /CS /G /BPC 8 ID \0\0\0 EI Q"), []],
    [
      "after another, its size written out in full",
      pageDrawing(
        "BT (BI) Tj ET q BI /W 8 /H 8 /CS /G /BPC 8 ID EIEIEI EI Q\n" +
          "q BI /Width 2000 /Height 2000 /ColorSpace /DeviceGray /BitsPerComponent 8 ID \0 EI Q",
      ),
      [1],
    ],
    [
      "in a form the page draws",
      pageDrawing("q /Fm0 Do Q", false, [
        `<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Filter /FlateDecode /Length 0 >>\nstream\n${Buffer.from(
          deflateSync("BI /W 5000 /H 5000 /CS /G /BPC 1 /F /AHx ID 00> EI"),
        ).toString("latin1")}\nendstream`,
      ]),
      [1],
    ],
    [
      "in the contents of a page packed into an object stream",
      pdfOf([
        "<< /Type /ObjStm /N 2 /First 8 /Length 3 >>\nstream\nabc\nendstream",
        {
          dictionary: "/Filter /FlateDecode",
          data: deflateSync("BI /W 100000 /H 100000 /CS /G /BPC 8 ID \0 EI"),
        },
      ]),
      EVERY,
    ],
    [
      "a JPEG whose frame says 65500 × 65500, behind ASCIIHex",
      pageDrawing(`q BI /W 64 /H 64 /CS /RGB /BPC 8 /F [/AHx /DCT] ID ${hexOf(lying)}> EI Q`),
      [1],
    ],
    // Of a length's two definitions, the one that reads the most of the data.
    [
      'past an "endstream" in the stored content, read to the longer of its lengths',
      pdfOf([
        "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 1 0 R /Contents 3 0 R >>",
        `<< /Length 5 0 R >>\nstream\n${TWICE_ENDED}\nendstream`,
        `null\nendobj\n5 0 obj\n${TWICE_ENDED.length}`,
        "4",
      ]),
      [1],
    ],
  ])("%s", async (_, file, pages) => {
    expect(await pagesOf(file)).toEqual(pages);
  });
  it("tells a page once its own contents are read, not another page's", async () => {
    const file = pdfOf([
      "<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 2 >>",
      "",
      // Page 2's contents come first in the file, and take long to read: 64 MiB of blanks.
      { dictionary: "/Filter /FlateDecode", data: deflateSync(Buffer.alloc(64 << 20, 0x20)) },
      {
        dictionary: "/Filter /FlateDecode",
        data: deflateSync("BI /W 100000 /H 100000 /CS /G /BPC 8 ID \0 EI"),
      },
      "<< /Type /Page /Parent 1 0 R /Contents 4 0 R >>",
      "<< /Type /Page /Parent 1 0 R /Contents 3 0 R >>",
    ]);
    const { leavesOut } = await readPictures(file, LIMIT);
    const told: [number, boolean][] = [];
    await Promise.all(
      [2, 1].map((page) => leavesOut(page).then((named) => told.push([page, named]))),
    );
    expect(told).toEqual([
      [1, true],
      [2, false],
    ]);
  });
});

describe("a file read a slice at a time", () => {
  it("finds a picture whose dictionary straddles a slice's edge, and patches it alike", async () => {
    const file = besideAnHonestJpeg({
      dictionary: pictureDictionary("/DCTDecode"),
      data: madeSaying("jpg", 65500, 65500),
    });
    const whole = await readPictures(file, LIMIT);
    expect(whole.patches).toHaveLength(1);
    // Slices of 61 bytes, and slices whose first edge falls inside the picture's object
    // header, its "obj", its width's value and its "endstream".
    const text = Buffer.from(file).toString("latin1");
    const header = text.indexOf("\n4 0 obj") + 1;
    const width = text.indexOf("/Width 64", header);
    const edges = [header + 2, header + 5, width + 8, text.indexOf("endstream", width) + 3];
    for (const slice of [61, ...edges]) {
      const read = await readPictures(new Blob([Uint8Array.from(file)]), LIMIT, undefined, slice);
      expect(read.patches, `slices of ${slice}`).toEqual(whole.patches);
      expect([await read.leavesOut(1), await read.leavesOut(2)]).toEqual([true, false]);
    }
  });
});

describe("the library's copy of a file", () => {
  const lying = madeSaying("jpg", 65500, 65500);
  const honest = madeSaying("jpg", 64, 64);

  it("gives every picture decoded past the limit, and every picture it masks, a width of 0", async () => {
    const file = pdfOf([
      "<< /Type /Pages /Kids [2 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 1 0 R /Contents 7 0 R /Resources << /XObject << /A 3 0 R /B 4 0 R /C 5 0 R /D 8 0 R >> >> >>",
      { dictionary: pictureDictionary("/DCTDecode"), data: lying },
      { dictionary: pictureDictionary("/DCTDecode") + " /SMask 6 0 R", data: honest },
      { dictionary: pictureDictionary("/DCTDecode"), data: honest },
      {
        dictionary: pictureDictionary("/DCTDecode").replace("/Width 64", "/W 64 /Width 64"),
        data: lying,
      },
      // Stored as they are, an inline picture's entries are the file's own bytes.
      {
        dictionary: "",
        data: `q BI /W 64 /H 64 /CS /RGB /BPC 8 /F [/AHx /DCT] ID ${hexOf(lying)}> EI Q`,
      },
      // A mask of no size of its own is decoded at its frame's all the same.
      { dictionary: pictureDictionary("/DCTDecode") + " /SMask 9 0 R", data: honest },
      { dictionary: "/Type /XObject /Subtype /Image /Filter /DCTDecode", data: lying },
      // A width the library may read from an object stream.
      {
        dictionary: pictureDictionary("/DCTDecode").replace("/Width 64", "/Width 30 0 R"),
        data: lying,
      },
    ]);
    const { patches, leavesOut } = await readPictures(file, LIMIT);
    expect(await leavesOut(1)).toBe(true);
    const copy = Buffer.from(patched(Uint8Array.from(file), patches)).toString("latin1");
    const original = Buffer.from(file).toString("latin1");
    expect(copy.length).toBe(original.length);
    const entries = (number: number) => new RegExp(`\\n${number} 0 obj\\n<<([^>]*)`).exec(copy)![1];
    expect(entries(3)).toContain("/Width 0  /Height 64");
    expect(entries(4)).toContain("/Width 0  /Height 64");
    expect(entries(5)).toContain("/Width 64 /Height 64");
    expect(entries(6)).toContain("/W 0  /Width 0  /Height 64");
    expect(entries(8)).toContain("/Width 0  /Height 64");
    expect(entries(10)).toContain("/Width 0      /Height 64");
    expect(copy).toContain("q BI /W 0  /H 64 /CS /RGB");
    // Nothing else changes.
    const unchanged = copy
      .replace("/Width 0      ", "/Width 30 0 R ")
      .replace(/\/(W|Width) 0 /g, "/$1 64");
    expect(unchanged).toBe(original);
  });

  it("is the file itself where no picture is decoded past the limit", async () => {
    const file = pageDrawing("q BI /W 100000 /H 100000 /CS /G /BPC 8 ID \0\0\0 EI Q", true);
    expect((await readPictures(file, LIMIT)).patches).toEqual([]);
  });
});
