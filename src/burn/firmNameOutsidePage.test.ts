import { describe, expect, it } from "vitest";
import { buildBurnOptions, readFirmName, saveFirmName } from "./firmName";

describe("firm name outside a page", () => {
  it("reads as none and saves nothing", () => {
    expect(readFirmName()).toBe("");
    expect(saveFirmName("Acme")).toBe(false);
    expect(buildBurnOptions()).toEqual({});
  });
});
