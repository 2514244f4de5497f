import { describe, expect, it } from "vitest";
import { visibleFormatControls } from "./displayText";

describe("names shown on screen", () => {
  it.each([
    {
      name: "a right-to-left override",
      text: "invoice_2024_\u202Efdp.exe",
      shown: "invoice_2024_[U+202E]fdp.exe",
    },
    {
      name: "isolates and marks",
      text: "a\u2066b\u2069\u200Fc",
      shown: "a[U+2066]b[U+2069][U+200F]c",
    },
    {
      name: "a byte-order mark and a soft hyphen",
      text: "\uFEFFre\u00ADport.pdf",
      shown: "[U+FEFF]re[U+00AD]port.pdf",
    },
    {
      name: "a tag character beyond the first plane",
      text: "x\u{E0041}.png",
      shown: "x[U+E0041].png",
    },
    {
      name: "ordinary and right-to-left letters",
      text: "\u05D3\u05D5\u05D7 2024.pdf",
      shown: "\u05D3\u05D5\u05D7 2024.pdf",
    },
  ])("spells out $name", ({ text, shown }) => {
    expect(visibleFormatControls(text)).toBe(shown);
  });
});
