import { useEffect, useState } from "react";

/** How long the busy view waits for the progress line to move before it mentions Cancel. */
export const STALLED_LOAD_MS = 5000;

/**
 * True once a load has shown the same progress line for `STALLED_LOAD_MS`; any movement of the
 * line, or the end of the load, clears it.
 */
export function useStalledHint(isProcessing: boolean, progressText: string): boolean {
  // Keyed by the progress line it was armed for, so a new line is never shown as stalled.
  const [stalledAt, setStalledAt] = useState<string | null>(null);
  useEffect(() => {
    if (!isProcessing) {
      setStalledAt(null);
      return;
    }
    const timer = window.setTimeout(() => setStalledAt(progressText), STALLED_LOAD_MS);
    return () => window.clearTimeout(timer);
  }, [isProcessing, progressText]);
  return isProcessing && stalledAt === progressText;
}
