import { useEffect, useState } from "react";
import { useStudioStore, type Theme } from "../studio/store";
import { browserStorage } from "../studio/store/theme";
import { AuditSettingsDialog } from "./settings/AuditSettingsDialog";
import { ExportModal } from "./export/ExportModal";
import { releaseFromHand, takeInHand } from "./start/fileInHand";
import { loadFailedNotice } from "./start/loadNotices";
import { StartScreen } from "./start/StartScreen";
import { StudioEditor } from "./editor/StudioEditor";
import { StudioHeader } from "./header/StudioHeader";
import {
  buildBurnOptions,
  preloadPdfEngineWhenIdle,
  prepareBurnWhenIdle,
  studioServices,
  warmPdfBurnWhenIdle,
} from "./services";
import { FIT_PAGE_ZOOM } from "../studio/canvas/zoom";
import { PALETTE } from "../studio/palette";

const BURN_NOTICES = {
  failed: "The burn did not complete; no sanitized file was made. Please try again.",
  stale: "Boxes changed during the burn; burn again to include them.",
} as const;
type BurnNotice = keyof typeof BURN_NOTICES;

const APP_TONES: Record<Theme, { shell: string }> = {
  light: { shell: `${PALETTE.light.backdrop} ${PALETTE.light.ink}` },
  dark: { shell: `${PALETTE.dark.backdrop} text-[oklch(96.7%_.001_286.375)]` },
};

export function App() {
  const store = useStudioStore(studioServices);
  const [exportOpen, setExportOpen] = useState(false);
  const [auditSettingsOpen, setAuditSettingsOpen] = useState(false);

  const { doc, theme } = store;
  const [burnNotice, setBurnNotice] = useState<BurnNotice | null>(null);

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
  const { prepareBurn } = store;
  useEffect(() => {
    if (doc?.type !== "pdf") return;
    return prepareBurnWhenIdle(prepareBurn);
  }, [doc, prepareBurn]);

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

  // A burn the user called off, or one whose document was closed, ends without a word.
  const handleBurn = async () => {
    setBurnNotice(null);
    const outcome = await store.runBurn(buildBurnOptions());
    if (outcome.status === "failed" || outcome.status === "stale") setBurnNotice(outcome.status);
    return outcome.status === "burned" ? outcome.result : null;
  };
  const resetStudio = () => {
    setBurnNotice(null);
    store.resetStudio();
    releaseFromHand(browserStorage());
  };
  // The dialog shows only a result that matches the boxes on screen: after a failed burn it
  // stays closed rather than offering an older result as current.
  const handleOpenExport = async () => {
    if (!store.isBurned && (await handleBurn()) === null) return;
    setExportOpen(true);
  };

  return (
    <div
      className={`flex h-dvh w-screen flex-col overflow-hidden font-sans transition-colors duration-200 select-none ${
        APP_TONES[theme].shell
      }`}
    >
      <StudioHeader
        document={doc}
        zoom={store.zoom}
        theme={theme}
        onToggleTheme={() => store.setTheme(theme === "light" ? "dark" : "light")}
        onZoomChange={store.setZoom}
        onFitPage={() => store.setZoom(FIT_PAGE_ZOOM)}
        onReset={resetStudio}
        onOpenAuditSettings={() => setAuditSettingsOpen(true)}
      />
      <StudioEditor
        store={store}
        onBurn={() => void handleBurn()}
        onOpenExport={() => void handleOpenExport()}
        empty={
          <StartScreen
            onFileSelect={(file) => void openFile(file)}
            onCancel={store.cancelLoad}
            isProcessing={store.isProcessing}
            progressText={store.progressText}
            theme={theme}
            notice={loadFailed ? loadFailedNotice(store.loadFailure ?? "unreadable") : undefined}
          />
        }
      />

      {burnNotice && (
        <div
          role={burnNotice === "failed" ? "alert" : "status"}
          className={`fixed bottom-20 left-1/2 z-40 flex -translate-x-1/2 items-center gap-3 rounded-xl px-4 py-2 text-sm text-white shadow-lg ${
            burnNotice === "failed" ? "bg-rose-600" : "bg-slate-700"
          }`}
        >
          {BURN_NOTICES[burnNotice]}
          <button
            type="button"
            className="font-semibold underline"
            onClick={() => setBurnNotice(null)}
          >
            Dismiss
          </button>
        </div>
      )}
      <ExportModal
        result={store.sanitizedResult}
        isOpen={exportOpen}
        theme={theme}
        isImageDoc={doc?.type === "image"}
        unreadPages={doc?.unreadPages}
        scaledDown={doc?.scaledDown}
        stripExifGps={store.stripExifGps}
        onClose={() => setExportOpen(false)}
        onReset={resetStudio}
      />
      <AuditSettingsDialog
        isOpen={auditSettingsOpen}
        theme={theme}
        onClose={() => setAuditSettingsOpen(false)}
      />
    </div>
  );
}
