import { describe, expect, it } from "vitest";
import { loadFailedNotice } from "./loadNotices";
import type { LoadFailure } from "../../intake/loadSequence";

describe("the start screen's word on a file that was not opened", () => {
  it.each<[LoadFailure, RegExp]>([
    [
      { tooLarge: { width: 30000, height: 30000 } },
      /^The photo is too large to open \(30000 × 30000 pixels\)\./,
    ],
    ["program", /part of Velmora Studio itself could not be loaded.*reinstall Velmora Studio/],
    ["unreadable", /^That file could not be opened\. It may be damaged/],
    ["locked", /password-protected/],
    ["xfa", /dynamic \(XFA\) form/],
    ["oversized", /^This PDF is too large to read safely: .* it was not opened\./],
  ])("%j", (failure, text) => {
    expect(loadFailedNotice(failure)).toMatch(text);
  });

  it("blames the file only where the file is at fault", () => {
    expect(loadFailedNotice("program")).not.toMatch(/may be damaged, or not a PDF/);
    expect(loadFailedNotice({ tooLarge: { width: 1, height: 1 } })).not.toMatch(/damaged/);
  });
});
