import { describe, expect, it } from "vitest";
import { addressWithoutPageEnd, pageEndFromQuery } from "./pageEnd";

describe("the notice of a page that stopped", () => {
  it("is one of the shell's own names, and nothing else an address could carry", () => {
    const cases: [string, ReturnType<typeof pageEndFromQuery>][] = [
      ["?ended=memory", "memory"],
      ["?ended=crashed", "crashed"],
      ["?sample=1&ended=crashed", "crashed"],
      ["", null],
      ["?ended=", null],
      ["?ended=Memory", null],
      ["?ended=memory%20", null],
      ["?ended=%3Cimg%20src%3Dx%3E", null],
      ["?ended=constructor", null],
      ["?ended=__proto__", null],
      ["?ended=toString", null],
      // Two values: neither is trusted over the other.
      ["?ended=memory&ended=crashed", null],
      ["?ended=memory&ended=memory", null],
    ];
    for (const [search, expected] of cases) expect(pageEndFromQuery(search), search).toBe(expected);
  });

  it("leaves the address, keeping every other part of it", () => {
    expect(addressWithoutPageEnd("velmora://localhost/index.html?ended=memory")).toBe(
      "velmora://localhost/index.html",
    );
    expect(addressWithoutPageEnd("http://127.0.0.1:4173/?sample=1&ended=crashed#top")).toBe(
      "http://127.0.0.1:4173/?sample=1#top",
    );
    const untouched = "velmora://localhost/index.html?sample=1";
    expect(addressWithoutPageEnd(untouched)).toBe(untouched);
  });
});
