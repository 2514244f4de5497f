import { useState } from "react";
import type { SanitizedResult } from "../../model/burnRecords";
import type { StudioStore } from "../../studio/store";
import { buildBurnOptions } from "../services";
import type { BurnNoticeKind } from "./BurnNotice";

export interface StudioBurn {
  /** The burn with today's options; its result, or null when it made none. */
  burn: () => Promise<SanitizedResult | null>;
  notice: BurnNoticeKind | null;
  dismissNotice: () => void;
}

/** The studio's burn, and the line it leaves when it made no current file. */
export function useBurn(store: StudioStore): StudioBurn {
  const [notice, setNotice] = useState<BurnNoticeKind | null>(null);

  // A burn the user called off, or one whose document was closed, ends without a word.
  const burn = async () => {
    setNotice(null);
    const outcome = await store.runBurn(buildBurnOptions());
    if (outcome.status === "failed" || outcome.status === "stale") setNotice(outcome.status);
    return outcome.status === "burned" ? outcome.result : null;
  };

  return { burn, notice, dismissNotice: () => setNotice(null) };
}
