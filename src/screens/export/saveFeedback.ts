// What the export dialog's Save button says once a save has ended, and for how long: a pure
// function of the outcome, what was saved and the platform, so the dialog only shows it.
import type { SaveResult } from "../../foundation/shareSave";

export type SaveState = "idle" | "saving" | "saved" | "error";

export interface SaveFeedback {
  state: SaveState;
  /** Shown on the button in place of its label; null shows the label. */
  message: string | null;
  /** How long it stays before the button shows its label again; null: until the next action. */
  lastsMs: number | null;
}

export type SavedKind = "pdf" | "image";

export const SAVE_IDLE: SaveFeedback = { state: "idle", message: null, lastsMs: null };
export const SAVE_IN_PROGRESS: SaveFeedback = {
  state: "saving",
  message: "Saving…",
  lastsMs: null,
};

/** A confirmation the shell worded (where the file went) is given longer to be read. */
const REPORTED_SAVE_MS = 5000;
const PLAIN_SAVE_MS = 2500;

export function saveFeedback(
  outcome: SaveResult,
  kind: SavedKind,
  platform: string | undefined,
): SaveFeedback {
  if (!outcome.ok) {
    // A failure stays until it is dismissed or the save is tried again: a message that goes by
    // itself can go unread.
    return { state: "error", message: outcome.message ?? "Could not save", lastsMs: null };
  }
  if (outcome.message) {
    return { state: "saved", message: outcome.message, lastsMs: REPORTED_SAVE_MS };
  }
  // A PDF download nobody reported on has nothing to confirm.
  if (kind === "pdf") return SAVE_IDLE;
  const where = platform === "android" ? "Saved to Gallery" : "Saved to Photos";
  return { state: "saved", message: where, lastsMs: PLAIN_SAVE_MS };
}

/**
 * How long a Share or certificate hand-out's report stays: only one the shell worded is shown at
 * all (null: nothing to show), a success for a while, a failure until dismissed or replaced.
 */
export function handOutLasts(outcome: SaveResult): { lastsMs: number | null } | null {
  if (!outcome.message) return null;
  return { lastsMs: outcome.ok ? REPORTED_SAVE_MS : null };
}
