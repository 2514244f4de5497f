import { useEffect, useState } from "react";
import type { StudioStore } from "../../studio/store";
import { browserStorage } from "../../studio/store/theme";
import { releaseFromHand, takeInHand } from "./fileInHand";
import { loadFailedNotice } from "./loadNotices";

export interface FileOpening {
  openFile: (file: File) => Promise<void>;
  /** Why the last file did not open, for the start screen. */
  notice: string | undefined;
  /** The studio has closed the file: it is no longer in hand. */
  releaseFile: () => void;
}

/** The start screen's file: its load, and its note as the file in hand. */
export function useOpenFile(store: StudioStore): FileOpening {
  const { doc } = store;

  // The file being handled is noted where a page end leaves it, from its load until the studio
  // closes it, and again with its digest once open.
  useEffect(() => {
    if (!doc) return;
    takeInHand(browserStorage(), {
      name: doc.name,
      size: doc.sizeBytes,
      digest: doc.originalSha256,
    });
  }, [doc]);

  // Only a load that was started and failed earns the line; a cancelled one does not.
  const [loadFailed, setLoadFailed] = useState(false);
  const openFile = async (file: File) => {
    setLoadFailed(false);
    const handled = { name: file.name, size: file.size };
    takeInHand(browserStorage(), handled);
    const outcome = await store.handleLoadFile(file);
    if (outcome !== "opened") releaseFromHand(browserStorage(), handled);
    setLoadFailed(outcome === "failed");
  };

  return {
    openFile,
    notice: loadFailed ? loadFailedNotice(store.loadFailure ?? "unreadable") : undefined,
    releaseFile: () => releaseFromHand(browserStorage()),
  };
}
