// The firm name every certificate carries as `certified_by`, kept in local storage so that it
// survives a reset and a restart. Storage can be missing or refuse access (privacy modes, a
// full quota); a burn must never fail because of it.
import type { BurnOptions } from "../model/burnRecords";

export const FIRM_NAME_KEY = "velmora_firm_name_v1";

function storage(): Storage | null {
  if (typeof window === "undefined") return null;
  return window.localStorage;
}

/** The stored name, or "" when none is stored or storage cannot be read. */
export function readFirmName(): string {
  try {
    return storage()?.getItem(FIRM_NAME_KEY) ?? "";
  } catch (error) {
    console.warn("Firm name could not be read:", error);
    return "";
  }
}

/** Stores the text unchanged; false when storage refused it. */
export function saveFirmName(name: string): boolean {
  if (typeof window === "undefined") return false;
  try {
    window.localStorage.setItem(FIRM_NAME_KEY, name);
    return true;
  } catch (error) {
    console.warn("Firm name could not be saved:", error);
    return false;
  }
}

/** A fresh record for each burn, holding the name stored at this moment. */
export function buildBurnOptions(): BurnOptions {
  const firmName = readFirmName();
  return firmName ? { firmName } : {};
}
