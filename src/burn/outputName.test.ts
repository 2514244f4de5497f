import { describe, expect, it } from "vitest";
import { sanitizedFilename } from "./outputName";

describe("output names", () => {
  it.each([
    ["report.pdf", undefined, "sanitized_report.pdf"],
    ["Report.PDF", undefined, "sanitized_Report.PDF"],
    ["IMG_0042.heic", "image/png", "sanitized_IMG_0042.png"],
    ["holiday.jpg", "image/png", "sanitized_holiday.png"],
    ["holiday.jpg", "image/jpeg", "sanitized_holiday.jpg"],
    ["holiday.JPEG", "image/jpeg", "sanitized_holiday.JPEG"],
    ["scan.png", "image/png", "sanitized_scan.png"],
    ["photo", "image/png", "sanitized_photo.png"],
    [".hidden", "image/png", "sanitized_.hidden.png"],
  ])("%s written as %s is %s", (name, type, expected) => {
    expect(sanitizedFilename(name, type)).toBe(expected);
  });
});
