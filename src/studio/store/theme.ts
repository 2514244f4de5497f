import type { Theme } from "./types";

const THEME_STORAGE_KEY = "velmora_theme";

/** Only the exact text "dark" chooses the dark theme; storage that cannot be read counts as empty. */
export function readStoredTheme(storage: Pick<Storage, "getItem"> | null | undefined): Theme {
  try {
    return storage?.getItem(THEME_STORAGE_KEY) === "dark" ? "dark" : "light";
  } catch (error) {
    console.warn("Theme could not be read from local storage:", error);
    return "light";
  }
}

/** A refused write (storage disabled, quota reached) only costs the theme after a reload. */
export function writeStoredTheme(
  storage: Pick<Storage, "setItem"> | null | undefined,
  theme: Theme,
): void {
  try {
    storage?.setItem(THEME_STORAGE_KEY, theme);
  } catch (error) {
    console.warn("Theme could not be saved to local storage:", error);
  }
}

/** `window.localStorage` itself throws when storage is disabled, so even the lookup is guarded. */
export function browserStorage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch (error) {
    console.warn("Local storage is unavailable:", error);
    return null;
  }
}
