import { useState } from "react";
import { useStudioStore } from "../studio/store";
import { BurnNotice } from "./editor/BurnNotice";
import { StudioEditor } from "./editor/StudioEditor";
import { useBurn } from "./editor/useBurn";
import { ExportModal } from "./export/ExportModal";
import { StudioHeader } from "./header/StudioHeader";
import { studioServices } from "./services";
import { AuditSettingsDialog } from "./settings/AuditSettingsDialog";
import { StartScreen } from "./start/StartScreen";
import { useOpenFile } from "./start/useOpenFile";
import { useIdleWarmUps } from "./useIdleWarmUps";
import { FIT_PAGE_ZOOM } from "../studio/canvas/zoom";
import { PALETTE } from "../studio/palette";
import { themeTones } from "./tones";

const APP_TONES = themeTones({
  light: { shell: `${PALETTE.light.backdrop} ${PALETTE.light.ink}` },
  dark: { shell: `${PALETTE.dark.backdrop} text-[oklch(96.7%_.001_286.375)]` },
});

/** The application: the header over the start screen or the studio, and the dialogs over both. */
export function App() {
  const store = useStudioStore(studioServices);
  const [exportOpen, setExportOpen] = useState(false);
  const [auditSettingsOpen, setAuditSettingsOpen] = useState(false);
  const { doc, theme } = store;
  const studioBurn = useBurn(store);
  useIdleWarmUps(store);
  const opening = useOpenFile(store);

  const resetStudio = () => {
    studioBurn.dismissNotice();
    store.resetStudio();
    opening.releaseFile();
  };
  // The dialog shows only a result that matches the boxes on screen: after a failed burn it
  // stays closed rather than offering an older result as current.
  const handleOpenExport = async () => {
    if (!store.isBurned && (await studioBurn.burn()) === null) return;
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
        onBurn={() => void studioBurn.burn()}
        onOpenExport={() => void handleOpenExport()}
        empty={
          <StartScreen
            onFileSelect={(file) => void opening.openFile(file)}
            onCancel={store.cancelLoad}
            isProcessing={store.isProcessing}
            progressText={store.progressText}
            theme={theme}
            notice={opening.notice}
          />
        }
      />

      {studioBurn.notice && (
        <BurnNotice kind={studioBurn.notice} onDismiss={studioBurn.dismissNotice} />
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
