import { useRef, useState } from "react";
import { getNativeCapabilities, isInShell } from "../foundation/nativeBridge";
import { saveToDevice, type SaveResult } from "../foundation/shareSave";
import { useTimeouts } from "../studio/hooks";
import {
  handOutLasts,
  SAVE_IDLE,
  SAVE_IN_PROGRESS,
  saveFeedback,
  type SaveFeedback,
  type SavedKind,
} from "./saveFeedback";

export interface SaveWithFeedback {
  feedback: SaveFeedback;
  save: (blob: Blob, filename: string, kind: SavedKind) => Promise<void>;
  /** Clears a failure; a save still running no longer reports to the button. */
  dismiss: () => void;
}

/** Saves the sanitized file and keeps what the Save button says about it, for as long as it says it. */
export function useSaveFeedback(): SaveWithFeedback {
  const [feedback, setFeedback] = useState<SaveFeedback>(SAVE_IDLE);
  // Each save counts up, so that a confirmation's timer never clears what a later save showed.
  const saveCount = useRef(0);
  const later = useTimeouts();

  const save = async (blob: Blob, filename: string, kind: SavedKind) => {
    if (feedback.state === "saving") return;
    // In the desktop shell every save reports how it ended, a PDF's too.
    if (kind === "pdf" && !isInShell()) {
      await saveToDevice(blob, filename, false);
      return;
    }
    const thisSave = ++saveCount.current;
    setFeedback(SAVE_IN_PROGRESS);
    const outcome = await saveToDevice(blob, filename, kind === "image");
    if (thisSave !== saveCount.current) return;
    const platform = outcome.ok ? (await getNativeCapabilities())?.platform : undefined;
    if (thisSave !== saveCount.current) return;
    const next = saveFeedback(outcome, kind, platform);
    setFeedback(next);
    if (next.lastsMs !== null) {
      later(next.lastsMs, () => {
        if (thisSave === saveCount.current) setFeedback(SAVE_IDLE);
      });
    }
  };

  const dismiss = () => {
    saveCount.current += 1;
    setFeedback(SAVE_IDLE);
  };

  return { feedback, save, dismiss };
}

export interface HandOutReport {
  /** What the desktop shell reported for the last Share or certificate download, or null. */
  shown: SaveResult | null;
  show: (outcome: SaveResult) => void;
  dismiss: () => void;
}

/** A Share or certificate hand-out's report, shown for as long as `handOutLasts` says. */
export function useHandOutReport(): HandOutReport {
  const [shown, setShown] = useState<SaveResult | null>(null);
  const later = useTimeouts();
  const show = (outcome: SaveResult) => {
    const lasting = handOutLasts(outcome);
    if (!lasting) return;
    setShown(outcome);
    if (lasting.lastsMs !== null) {
      later(lasting.lastsMs, () => setShown((current) => (current === outcome ? null : current)));
    }
  };
  return { shown, show, dismiss: () => setShown(null) };
}
