import { useSyncExternalStore } from "react";

/** The thin scrollbar shared by the canvas viewport and the review panel's body. */
export const THIN_SCROLLBAR =
  "[&::-webkit-scrollbar]:h-1.5 [&::-webkit-scrollbar]:w-1.5 [&::-webkit-scrollbar-track]:bg-transparent " +
  "[&::-webkit-scrollbar-thumb]:rounded-full [&::-webkit-scrollbar-thumb]:bg-white/15 " +
  "[&::-webkit-scrollbar-thumb:hover]:bg-white/25";

/** Window width from which the review panel stands beside the canvas instead of in a drawer. */
export const WIDE_WINDOW = 768;

const wideQuery = `(min-width: ${WIDE_WINDOW}px)`;

function subscribeWide(onChange: () => void): () => void {
  const list = window.matchMedia(wideQuery);
  list.addEventListener("change", onChange);
  return () => list.removeEventListener("change", onChange);
}

/** True from 768 px window width on; follows resizes. */
export function useIsWideWindow(): boolean {
  return useSyncExternalStore(
    subscribeWide,
    () => window.matchMedia(wideQuery).matches,
    () => true,
  );
}

/** The Burn button's red to rose to amber; the 700 shades keep its white text at 4.5:1 throughout. */
export const BURN_GRADIENT = "bg-linear-to-r from-red-700 via-rose-700 to-amber-700";
