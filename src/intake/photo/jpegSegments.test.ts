import { describe, expect, it } from "vitest";
import { insertAfterStartOfImage } from "./jpegSegments";

describe("the segment walk's byte edits", () => {
  it("puts a chunk right after the start-of-image marker", () => {
    const out = insertAfterStartOfImage(new Uint8Array([0xff, 0xd8, 9, 9]), new Uint8Array([7]));
    expect([...out]).toEqual([0xff, 0xd8, 7, 9, 9]);
  });
});
