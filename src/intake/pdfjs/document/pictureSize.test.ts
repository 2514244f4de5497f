import { describe, expect, it } from "vitest";
import { knownFilters } from "./pictureSize";
import type { StreamFilter } from "./streamFilters";

describe("the filters a picture's codestream is read behind", () => {
  it.each<[string, string[], (object | null)[], StreamFilter[] | null]>([
    ["abbreviated names", ["AHx", "Fl"], [], [{ kind: "asciiHex" }, { kind: "flate" }]],
    [
      "LZW without early change",
      ["LZWDecode"],
      [{ earlyChange: 0 }],
      [{ kind: "lzw", earlyChange: 0 }],
    ],
    ["a Flate filter with a predictor", ["FlateDecode"], [{ predictor: 12 }], null],
    ["a filter of another kind", ["Crypt", "FlateDecode"], [], null],
  ])("knows %s", (_, names, parameters, expected) => {
    expect(knownFilters(names, parameters)).toEqual(expected);
  });
});
