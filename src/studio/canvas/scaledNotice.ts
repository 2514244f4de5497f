// How the studio and the result dialog say that a photo was scaled down to fit the canvas limits.
import type { PhotoScaledDown } from "../../intake/canvasLimits";

/** The one line both show, or null for a photo kept at its own size. */
export function scaledDownNotice(scaled: PhotoScaledDown | undefined): string | null {
  if (!scaled) return null;
  const { from, to } = scaled;
  return `Scaled down to fit: ${from.width} × ${from.height} pixels became ${to.width} × ${to.height}.`;
}
