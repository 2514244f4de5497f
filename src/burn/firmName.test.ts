// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { FIRM_NAME_KEY, buildBurnOptions, readFirmName, saveFirmName } from "./firmName";

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("firm name", () => {
  it("is stored under its key exactly as given and read back unchanged", () => {
    expect(FIRM_NAME_KEY).toBe("velmora_firm_name_v1");
    expect(saveFirmName(' Acme "Legal" \\ ')).toBe(true);
    expect(localStorage.getItem("velmora_firm_name_v1")).toBe(' Acme "Legal" \\ ');
    expect(buildBurnOptions()).toEqual({ firmName: ' Acme "Legal" \\ ' });
  });

  it.each([
    { name: "nothing stored", stored: null },
    { name: "the empty text", stored: "" },
  ])("gives no firm name for $name", ({ stored }) => {
    if (stored !== null) localStorage.setItem(FIRM_NAME_KEY, stored);
    expect(readFirmName()).toBe("");
    expect(buildBurnOptions()).toEqual({});
  });

  it("reads as no name with a warning when storage throws, and reports a refused save", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(readFirmName()).toBe("");
    expect(buildBurnOptions()).toEqual({});
    expect(saveFirmName("Acme")).toBe(false);
    expect(warn).toHaveBeenCalledTimes(3);
  });
});
