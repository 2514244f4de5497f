import { randomBytes } from "node:crypto";
import { deflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import {
  BOMB_SPELLINGS,
  flateAfterEndstream,
  GiB,
  nestedFlate,
  objectStreamBody,
  pageFile,
  streamBody,
} from "./bombs.testing";
import {
  checkDecodeBudget,
  compressedStreams,
  countedFilters,
  decodeBudget,
  DECODE_BUDGET_CEILING,
  PdfTooLargeError,
} from "./decodeBudget";
import { decodedLength, PastLimit } from "./streamFilters";

const MiB = 1024 ** 2;

/** A file of the given stream objects, each a dictionary's inside and its raw data. */
function pdfOf(streams: { dictionary: string; data: Uint8Array; length?: string }[]): Uint8Array {
  const parts: Buffer[] = [Buffer.from("%PDF-1.7\n")];
  streams.forEach(({ dictionary, data, length }, i) => {
    parts.push(
      Buffer.from(`${i + 1} 0 obj\n<< ${dictionary} /Length ${length ?? data.length} >>\nstream\n`),
      Buffer.from(data),
      Buffer.from("\nendstream\nendobj\n"),
    );
  });
  parts.push(Buffer.from("trailer\n<< /Root 1 0 R >>\n%%EOF\n"));
  return new Uint8Array(Buffer.concat(parts));
}

async function* piecesOf(data: Uint8Array, size: number) {
  for (let at = 0; at < data.length; at += size) yield data.subarray(at, at + size);
}

const flateOfZeros = (bytes: number) => deflateSync(Buffer.alloc(bytes), { level: 9 });

/**
 * PDF LZW (early change, 9 to 12 bits a code) of up to `count` zeros: after each clear, code 0
 * and then codes 258, 259, … that each stand for one zero more than the last.
 */
function lzwOfRepeats(count: number): Uint8Array {
  const codes: number[] = [];
  let written = 0;
  while (count - written >= 2) {
    codes.push(256, 0);
    written += 1;
    for (let run = 2; written + run <= count && 256 + run < 4095; run++) {
      codes.push(256 + run);
      written += run;
    }
  }
  codes.push(257);
  const bits: number[] = [];
  let [width, next, started] = [9, 258, false];
  for (const code of codes) {
    for (let b = width - 1; b >= 0; b--) bits.push((code >> b) & 1);
    if (code === 256) [width, next, started] = [9, 258, false];
    if (code === 256 || code === 257) continue;
    if (started && next < 4096) next++;
    started = true;
    if (next + 1 >= 1 << width && width < 12) width++;
  }
  const out = new Uint8Array(Math.ceil(bits.length / 8));
  bits.forEach((bit, i) => (out[i >> 3] |= bit << (7 - (i & 7))));
  return out;
}

describe("the decode budget", () => {
  it.each([
    [undefined, DECODE_BUDGET_CEILING],
    [8, DECODE_BUDGET_CEILING],
    [2, 512 * MiB],
    [0.5, 128 * MiB],
  ])("for a web view reporting %s GiB is %d bytes", (memory, budget) => {
    expect(decodeBudget(memory)).toBe(budget);
  });

  it.each<[string, string[]]>([
    ["/Filter /FlateDecode", ["flate"]],
    ["/Filter [/FlateDecode /FlateDecode]", ["flate", "flate"]],
    ["/Filter[/LZWDecode/FlateDecode]", ["lzw", "flate"]],
    ["/Filter [/FlateDecode /DCTDecode]", ["flate"]],
    ["/Filter /DCTDecode", []],
    ["/Filter [/ASCII85Decode /FlateDecode]", ["ascii85", "flate"]],
    ["/Length 3", []],
  ])("counts the filters of %s up to one it cannot decode", async (dictionary, filters) => {
    expect(await countedFilters(dictionary)).toEqual(filters);
  });

  it("finds each compressed stream's data, with a wrong or indirect length read to endstream", async () => {
    const data = flateOfZeros(1000);
    const file = pdfOf([
      { dictionary: "/Filter /FlateDecode", data },
      { dictionary: "/Filter /FlateDecode", data, length: "9 0 R" },
      { dictionary: "/Filter /FlateDecode", data, length: "3" },
      { dictionary: "/Type /XObject /Subtype /Image /Filter /FlateDecode", data },
      { dictionary: "/Filter /DCTDecode", data },
    ]);
    const spans = await compressedStreams(file);
    expect(spans.map((span) => span.image)).toEqual([false, false, false, true]);
    for (const span of spans) {
      // Read to endstream, the data may keep the end-of-line before it.
      expect(span.end - span.start - data.length).toBeGreaterThanOrEqual(0);
      expect(span.end - span.start - data.length).toBeLessThanOrEqual(1);
    }
  });

  it("lets an ordinary file through and stops a file whose streams inflate past it", async () => {
    const budget = 8 * MiB;
    const ordinary = pdfOf([
      { dictionary: "/Filter /FlateDecode", data: flateOfZeros(3 * MiB) },
      { dictionary: "/Filter /FlateDecode", data: flateOfZeros(3 * MiB) },
      // Pictures are drawn one at a time, so each is held to the budget on its own.
      { dictionary: "/Subtype /Image /Filter /FlateDecode", data: flateOfZeros(7 * MiB) },
      { dictionary: "/Subtype /Image /Filter /FlateDecode", data: flateOfZeros(7 * MiB) },
    ]);
    await expect(checkDecodeBudget(ordinary, budget)).resolves.toBeUndefined();

    const cases = {
      "streams that together pass it": pdfOf([
        { dictionary: "/Filter /FlateDecode", data: flateOfZeros(5 * MiB) },
        { dictionary: "/Filter /FlateDecode", data: flateOfZeros(5 * MiB) },
      ]),
      "one picture past it": pdfOf([
        { dictionary: "/Subtype /Image /Filter /FlateDecode", data: flateOfZeros(9 * MiB) },
      ]),
      "Flate of Flate, counted by its final output": pdfOf([
        {
          dictionary: "/Filter [/FlateDecode /FlateDecode]",
          data: deflateSync(flateOfZeros(64 * MiB), { level: 9 }),
        },
      ]),
      LZW: pdfOf([{ dictionary: "/Filter /LZWDecode", data: lzwOfRepeats(9 * MiB) }]),
    };
    for (const [name, file] of Object.entries(cases)) {
      await expect(checkDecodeBudget(file, budget), name).rejects.toBeInstanceOf(PdfTooLargeError);
    }
    // The nested file is tiny for what it stands for.
    expect(cases["Flate of Flate, counted by its final output"].length).toBeLessThan(4096);
  });

  it("counts a damaged stream as far as it inflates", async () => {
    const cut = flateOfZeros(2 * MiB).subarray(0, 200);
    const file = pdfOf([{ dictionary: "/Filter /FlateDecode", data: cut }]);
    await expect(checkDecodeBudget(file, 8 * MiB)).resolves.toBeUndefined();
  });

  it("reads LZW's lengths as the codes make them", async () => {
    const encoded = lzwOfRepeats(100_000);
    const lzw = [{ kind: "lzw", earlyChange: 1 } as const];
    const length = await decodedLength(lzw, piecesOf(encoded, 777), Infinity);
    // The runs 1, 2, 3, … up to the last that fits.
    expect(length).toBeLessThanOrEqual(100_000);
    expect(length).toBeGreaterThan(100_000 - 500);
    await expect(decodedLength(lzw, piecesOf(encoded, 777), 1000)).rejects.toBeInstanceOf(
      PastLimit,
    );
  });
});

describe("the count reads the file as the PDF library reads it", () => {
  const bombs = Object.entries(BOMB_SPELLINGS);

  it.each(bombs)(
    "refuses %s standing for 4 GiB, and lets 1 MiB so written through",
    async (_, make) => {
      const bomb = make(4 * GiB);
      await expect(checkDecodeBudget(bomb, DECODE_BUDGET_CEILING)).rejects.toBeInstanceOf(
        PdfTooLargeError,
      );
      await expect(checkDecodeBudget(make(MiB), DECODE_BUDGET_CEILING)).resolves.toBeUndefined();
    },
  );

  it("reads objects and keywords across the edges of the chunks it reads the file in", async () => {
    const budget = 64 * MiB;
    for (const [name, make] of bombs.slice(0, 4)) {
      for (const chunk of [61, 4096]) {
        await expect(
          checkDecodeBudget(make(GiB), budget, undefined, chunk),
          `${name}, ${chunk}`,
        ).rejects.toBeInstanceOf(PdfTooLargeError);
        await expect(
          checkDecodeBudget(make(MiB), budget, undefined, chunk),
          `${name}, ${chunk}`,
        ).resolves.toBeUndefined();
      }
    }
  });

  it("counts a stream deep in a large file, read as a Blob a chunk at a time", async () => {
    const noise = randomBytes(3 * MiB);
    const file = (size: number) => {
      const data = nestedFlate(size);
      return pageFile({ body: streamBody(`/Length ${noise.length}`, noise) }, [
        { body: streamBody(`/Filter [/Fl /Fl] /Length ${data.length}`, data) },
      ]);
    };
    const chunk = 256 * 1024;
    await expect(
      checkDecodeBudget(new Blob([new Uint8Array(file(GiB))]), 64 * MiB, undefined, chunk),
    ).rejects.toBeInstanceOf(PdfTooLargeError);
    await expect(
      checkDecodeBudget(new Blob([new Uint8Array(file(MiB))]), 64 * MiB, undefined, chunk),
    ).resolves.toBeUndefined();
  });

  it.each<[string, () => Buffer]>([
    [
      'a direct length past an "endstream" in the data',
      () => {
        const data = flateAfterEndstream(64 * MiB);
        return pageFile({ body: streamBody(`/Filter /FlateDecode /Length ${data.length}`, data) });
      },
    ],
    [
      'a length too short, read to the first "endstream"',
      () =>
        pageFile({ body: streamBody("/Filter /FlateDecode /Length 3", flateOfZeros(64 * MiB)) }),
    ],
    [
      "a second definition of the filter object, in a comment",
      () => {
        const data = nestedFlate(64 * MiB);
        return pageFile({ body: streamBody(`/Filter 5 0 R /Length ${data.length}`, data) }, [
          { body: "/FlateDecode\nendobj\n% 5 0 obj [/FlateDecode /FlateDecode]" },
        ]);
      },
    ],
    [
      "an object stream whose length is in another, read after it",
      () => {
        const data = nestedFlate(64 * MiB);
        const first = objectStreamBody([[8, "[/FlateDecode /FlateDecode]"]], "9 0 R");
        const inside = /stream\n([^]*)\nendstream$/.exec(first.toString("latin1"))![1];
        return pageFile({ body: streamBody(`/Filter 8 0 R /Length ${data.length}`, data) }, [
          { body: first },
          { body: objectStreamBody([[9, `${inside.length}`]]) },
        ]);
      },
    ],
    [
      "an object stream whose length is nowhere, read to its endstream",
      () => {
        const data = nestedFlate(64 * MiB);
        return pageFile({ body: streamBody(`/Filter 8 0 R /Length ${data.length}`, data) }, [
          { body: objectStreamBody([[8, "[/FlateDecode /FlateDecode]"]], "99 0 R") },
        ]);
      },
    ],
  ])("counts the data as the library may read it: %s", async (_, make) => {
    await expect(checkDecodeBudget(make(), 16 * MiB)).rejects.toBeInstanceOf(PdfTooLargeError);
  });

  it("refuses LZW whose EarlyChange is no number, which the library reads as endless zeros", async () => {
    const data = Buffer.from("800b6050220c0c8501", "hex");
    const file = (earlyChange: string) =>
      pageFile({
        body: streamBody(
          `/Filter /LZW /DecodeParms << /EarlyChange ${earlyChange} >> /Length 9`,
          data,
        ),
      });
    await expect(checkDecodeBudget(file("/No"), 64 * MiB)).rejects.toBeInstanceOf(PdfTooLargeError);
    await expect(checkDecodeBudget(file("0"), 64 * MiB)).resolves.toBeUndefined();
  });

  it("holds a predictor's row, made whole from a byte, to the budget", async () => {
    const file = (columns: number) => {
      const data = deflateSync(Buffer.from([7]));
      const dictionary = `/Filter /Fl /DecodeParms << /Predictor 2 /Columns ${columns} >> /Length ${data.length}`;
      return pageFile({ body: streamBody(dictionary, data) });
    };
    await expect(checkDecodeBudget(file(200_000_000), 64 * MiB)).rejects.toBeInstanceOf(
      PdfTooLargeError,
    );
    await expect(checkDecodeBudget(file(1000), 64 * MiB)).resolves.toBeUndefined();
  });
});
