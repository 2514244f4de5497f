// What a burn is given besides the boxes and what it gives back: the burn makes these, the studio
// store keeps and shows them, and neither needs the other to name them.
import type { UndrawnPage } from "./records";

/** What a burn is given besides the boxes. */
export interface BurnOptions {
  firmName?: string;
}

/** The outcome of one successful burn; the store keeps it whole and never looks inside. */
export interface SanitizedResult {
  blob: Blob;
  downloadUrl: string;
  filename: string;
  redactedSha256: string;
  originalSha256: string;
  totalBoxesApplied: number;
  durationMs: number;
  certificateJson: string;
  timestamp: string;
  /** The pages of a burned PDF whose drawing left something out, in page order; [] for photos. */
  undrawnPages: readonly UndrawnPage[];
}

/**
 * How a burn ended: its result is installed; it failed; the boxes or the metadata mode changed
 * while it ran, so it was dropped; it was cancelled, or its document closed meanwhile; or there
 * was nothing to burn.
 */
export type BurnOutcome =
  | { status: "burned"; result: SanitizedResult }
  | { status: "failed" | "stale" | "cancelled" | "no-document" };
