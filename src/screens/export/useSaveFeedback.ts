import { useEffect, useRef, useState } from "react";
import { getNativeCapabilities, isInShell } from "../../foundation/nativeBridge";
import { saveToDevice, type SaveResult } from "../../foundation/shareSave";
import { useTimeouts } from "../../studio/hooks";
import {
  handOutLasts,
  SAVE_IDLE,
  SAVE_IN_PROGRESS,
  saveFeedback,
  type SaveFeedback,
  type SavedKind,
} from "./saveFeedback";

/**
 * What the dialog says about a save or hand-out belongs to the sanitized result it was made for:
 * a word kept for another result (an earlier burn, another document) reads as nothing.
 */
interface Owned<T> {
  owner: object | null;
  value: T;
}

/**
 * Counts up whenever the owner changes or the dialog goes, so that a save still running, and
 * any timer, for the result before reports to nobody.
 */
function useOwnerGeneration(owner: object | null) {
  const generation = useRef(0);
  useEffect(
    () => () => {
      generation.current += 1;
    },
    [owner],
  );
  return generation;
}

export interface SaveWithFeedback {
  feedback: SaveFeedback;
  save: (blob: Blob, filename: string, kind: SavedKind) => Promise<void>;
  /** Clears a failure; a save still running no longer reports to the button. */
  dismiss: () => void;
}

/**
 * Saves the sanitized file and keeps what the Save button says about it, for as long as it says
 * it, and only while `owner` (the result being saved) is the one shown.
 */
export function useSaveFeedback(owner: object | null): SaveWithFeedback {
  const [shown, setShown] = useState<Owned<SaveFeedback>>({ owner, value: SAVE_IDLE });
  const feedback = shown.owner === owner ? shown.value : SAVE_IDLE;
  // Each save counts up too, so that a confirmation's timer never clears what a later save showed.
  const generation = useOwnerGeneration(owner);
  const later = useTimeouts();

  const save = async (blob: Blob, filename: string, kind: SavedKind) => {
    if (feedback.state === "saving") return;
    // In the desktop shell every save reports how it ended, a PDF's too.
    if (kind === "pdf" && !isInShell()) {
      await saveToDevice(blob, filename, false);
      return;
    }
    const thisSave = ++generation.current;
    const show = (value: SaveFeedback) => setShown({ owner, value });
    show(SAVE_IN_PROGRESS);
    const outcome = await saveToDevice(blob, filename, kind === "image");
    if (thisSave !== generation.current) return;
    const platform = outcome.ok ? (await getNativeCapabilities())?.platform : undefined;
    if (thisSave !== generation.current) return;
    const next = saveFeedback(outcome, kind, platform);
    show(next);
    if (next.lastsMs !== null) {
      later(next.lastsMs, () => {
        if (thisSave === generation.current) show(SAVE_IDLE);
      });
    }
  };

  const dismiss = () => {
    generation.current += 1;
    setShown({ owner, value: SAVE_IDLE });
  };

  return { feedback, save, dismiss };
}

export interface HandOutReport {
  /** What the desktop shell reported for the last Share or certificate download, or null. */
  shown: SaveResult | null;
  show: (outcome: SaveResult) => void;
  dismiss: () => void;
}

/**
 * A Share or certificate hand-out's report, shown for as long as `handOutLasts` says and only
 * while `owner` is the result shown: one that ends after the dialog moved on is not shown.
 */
export function useHandOutReport(owner: object | null): HandOutReport {
  const [report, setReport] = useState<Owned<SaveResult | null>>({ owner, value: null });
  const later = useTimeouts();
  const show = (outcome: SaveResult) => {
    const lasting = handOutLasts(outcome);
    if (!lasting) return;
    const entry = { owner, value: outcome };
    setReport(entry);
    if (lasting.lastsMs !== null) {
      later(lasting.lastsMs, () =>
        setReport((current) => (current === entry ? { owner, value: null } : current)),
      );
    }
  };
  return {
    shown: report.owner === owner ? report.value : null,
    show,
    dismiss: () => setReport({ owner, value: null }),
  };
}
