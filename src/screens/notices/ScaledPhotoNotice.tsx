import { Minimize2 } from "lucide-react";
import type { PhotoScaledDown } from "../../intake/canvasLimits";
import { scaledDownNotice } from "../../studio/canvas/scaledNotice";

/** The result dialog's line for a photo burned smaller than its file; nothing for one kept whole. */
export function ScaledPhotoNotice({ scaled }: { scaled: PhotoScaledDown | undefined }) {
  const text = scaledDownNotice(scaled);
  if (!text) return null;
  return (
    <p
      role="note"
      data-testid="scaled-photo"
      className="mt-5 flex items-start gap-1.5 rounded-2xl border border-amber-400/60 bg-amber-50 p-4 text-xs text-amber-950"
    >
      <Minimize2 size={14} className="mt-px shrink-0 text-amber-600" aria-hidden="true" />
      {text}
    </p>
  );
}
