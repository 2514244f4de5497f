import { useEffect } from "react";
import type { StudioStore } from "../studio/store";
import { preloadPdfEngineWhenIdle, prepareBurnWhenIdle, warmPdfBurnWhenIdle } from "./services";

/** What is readied while the user is busy elsewhere, each ended when it is no longer wanted. */
export function useIdleWarmUps(store: StudioStore): void {
  const { doc, prepareBurn } = store;

  // The start screen waits for a file: the PDF engine gets ready meanwhile.
  useEffect(() => {
    if (doc) return;
    return preloadPdfEngineWhenIdle();
  }, [doc]);

  // A PDF is open: its burn's workers get ready while the boxes are reviewed.
  const pdfOpen = doc?.type === "pdf";
  useEffect(() => {
    if (!pdfOpen) return;
    return warmPdfBurnWhenIdle();
  }, [pdfOpen]);
  useEffect(() => {
    if (doc?.type !== "pdf") return;
    return prepareBurnWhenIdle(prepareBurn);
  }, [doc, prepareBurn]);
}
