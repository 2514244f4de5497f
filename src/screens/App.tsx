import { useEffect, useState } from "react";
import type { RedactionStyle } from "../model/records";
import { PDF_LOCKED_ALERT, type LoadFailure } from "../intake/loadSequence";
import { BurnProgress } from "../studio/BurnProgress";
import { useStudioStore } from "../studio/store";
import { DocumentCanvas } from "../studio/DocumentCanvas";
import { FindRedactPanel } from "../studio/FindRedactPanel";
import { KeyboardShortcuts } from "../studio/keyboard";
import { MobileActionBar } from "../studio/MobileActionBar";
import { RedactionAssistantPanel } from "../studio/RedactionAssistantPanel";
import { StudioToolbar } from "../studio/StudioToolbar";
import { AuditSettingsDialog } from "./AuditSettingsDialog";
import { ExifGpsBar } from "./ExifGpsBar";
import { ExportModal } from "./ExportModal";
import { PageNavigator } from "./PageNavigator";
import { StartScreen } from "./StartScreen";
import { StudioHeader } from "./StudioHeader";
import { buildBurnOptions, preloadPdfEngineWhenIdle, studioServices } from "./services";

const DRAWER_BREAKPOINT = 768;
const LOAD_FAILED_NOTICES: Record<LoadFailure, string> = {
  locked: PDF_LOCKED_ALERT,
  xfa: "This PDF is a dynamic (XFA) form. Its filled-in content cannot be shown or burned here, so it was not opened. Save or print it as an ordinary PDF and try again.",
  unreadable:
    "That file could not be opened. It may be damaged, or not a PDF, PNG, JPEG, WebP or HEIC file.",
};
const BURN_NOTICES = {
  failed: "The burn did not complete; no sanitized file was made. Please try again.",
  stale: "Boxes changed during the burn; burn again to include them.",
} as const;
type BurnNotice = keyof typeof BURN_NOTICES;

export function App() {
  const store = useStudioStore(studioServices);
  const [exportOpen, setExportOpen] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [auditSettingsOpen, setAuditSettingsOpen] = useState(false);

  const { doc, boxes, selectedBoxId, theme, currentPage } = store;
  const light = theme === "light";
  const activeCount = boxes.filter((box) => box.active).length;
  const selectedBox = selectedBoxId ? boxes.find((box) => box.id === selectedBoxId) : undefined;
  const totalPages = doc?.totalPages ?? 0;
  const multiPage = doc !== null && totalPages > 1;

  // A busy store with a document open is burning; without one it is loading.
  const burning = doc !== null && store.isProcessing;
  const [burnNotice, setBurnNotice] = useState<BurnNotice | null>(null);

  // The start screen waits for a file: the PDF engine gets ready meanwhile.
  useEffect(() => {
    if (doc) return;
    return preloadPdfEngineWhenIdle();
  }, [doc]);

  // Only a load that was started and failed earns the line; a cancelled one does not.
  const [loadFailed, setLoadFailed] = useState(false);
  const openFile = async (file: File) => {
    setLoadFailed(false);
    const outcome = await store.handleLoadFile(file);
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
  };
  // The dialog shows only a result that matches the boxes on screen: after a failed burn it
  // stays closed rather than offering an older result as current.
  const handleOpenExport = async () => {
    if (!store.isBurned && (await handleBurn()) === null) return;
    setExportOpen(true);
  };
  const handleToolbarStyle = (style: RedactionStyle, color?: string) => {
    store.setActiveStyle(style);
    if (color !== undefined) store.setCustomColor(color);
    if (selectedBoxId) store.updateBoxStyle(selectedBoxId, style, color);
  };
  const handleBoxStyle = (id: string, style: RedactionStyle, color?: string) =>
    store.updateBoxStyle(id, style, color);
  const handleApplyStyleToAll = (style: RedactionStyle, color?: string) =>
    store.applyStyleToAll(style, color);
  const closeDrawerOnNarrow = () => {
    if (window.innerWidth < DRAWER_BREAKPOINT) setDrawerOpen(false);
  };

  return (
    <div
      className={`flex h-dvh w-screen flex-col overflow-hidden font-sans transition-colors duration-200 select-none ${
        light ? "bg-[#f5f5f7] text-[#1d1d1f]" : "bg-[#0b0c10] text-[oklch(96.7%_.001_286.375)]"
      }`}
    >
      <StudioHeader
        document={doc}
        zoom={store.zoom}
        theme={theme}
        onToggleTheme={() => store.setTheme(light ? "dark" : "light")}
        onZoomChange={store.setZoom}
        onFitPage={() => store.setZoom(0.72)}
        onReset={resetStudio}
        onOpenAuditSettings={() => setAuditSettingsOpen(true)}
      />
      <KeyboardShortcuts
        selectedBoxId={selectedBoxId}
        onRemoveSelectedBox={(id) => store.removeBox(id)}
        onDeselect={() => store.setSelectedBoxId(null)}
        onSetTool={store.setActiveTool}
        onSetStyle={(style) => {
          store.setActiveStyle(style);
          if (selectedBoxId) store.updateBoxStyle(selectedBoxId, style);
        }}
        onUndo={store.undo}
        onRedo={store.redo}
        onNextPage={
          multiPage ? () => store.setCurrentPage(Math.min(totalPages, currentPage + 1)) : undefined
        }
        onPrevPage={
          multiPage ? () => store.setCurrentPage(Math.max(1, currentPage - 1)) : undefined
        }
      />

      {doc ? (
        <div className="flex min-h-0 flex-1 flex-col overflow-hidden">
          <StudioToolbar
            activeTool={store.activeTool}
            activeStyle={store.activeStyle}
            customColor={store.customColor}
            isBurned={store.isBurned}
            theme={theme}
            canUndo={store.canUndo}
            canRedo={store.canRedo}
            activeCount={activeCount}
            totalBoxesCount={boxes.length}
            hasSelectedBox={Boolean(selectedBoxId)}
            selectedBoxStyle={selectedBox?.style}
            selectedBoxColor={selectedBox?.customColor}
            onUndo={store.undo}
            onRedo={store.redo}
            onSetTool={store.setActiveTool}
            onSetStyle={handleToolbarStyle}
            onApplyStyleToAll={handleApplyStyleToAll}
            onClearCanvas={store.clearAllBoxes}
            onBurnRedactions={() => void handleBurn()}
            onOpenExportModal={() => void handleOpenExport()}
          />
          {burning && (
            <BurnProgress
              className="hidden md:flex"
              progressText={store.progressText}
              theme={theme}
              onCancel={store.cancelBurn}
            />
          )}
          {doc.type === "image" && (
            <ExifGpsBar
              stripExifGps={store.stripExifGps}
              theme={theme}
              onToggle={store.toggleStripExifGps}
            />
          )}
          <div className="flex min-h-0 flex-1 overflow-hidden">
            <RedactionAssistantPanel
              boxes={boxes}
              selectedBoxId={selectedBoxId}
              hoveredBoxId={store.hoveredBoxId}
              theme={theme}
              stripExifGps={store.stripExifGps}
              isImageDoc={doc.type === "image"}
              onToggleStripExifGps={store.toggleStripExifGps}
              isOpenOnMobile={drawerOpen}
              onCloseMobile={() => setDrawerOpen(false)}
              onSelectBox={(id) => {
                store.setSelectedBoxId(id);
                closeDrawerOnNarrow();
              }}
              onHoverBox={store.setHoveredBoxId}
              onToggleActive={store.toggleBoxActive}
              onRemoveBox={store.removeBox}
              onApproveAll={store.approveAllInCategory}
              onDismissAll={store.dismissAllInCategory}
              onUpdateStyle={handleBoxStyle}
              onJumpToPage={(page) => {
                store.setCurrentPage(page);
                closeDrawerOnNarrow();
              }}
              topSlot={
                doc.type === "pdf" ? (
                  <FindRedactPanel
                    theme={theme}
                    onSearch={store.searchText}
                    onRedactAll={store.addSearchBoxes}
                    onJumpToPage={(page) => store.setCurrentPage(page)}
                  />
                ) : null
              }
            />
            <div className="relative min-w-0 flex-1">
              <DocumentCanvas
                document={doc}
                currentPage={currentPage}
                pdfPages={store.pdfPages}
                photoImageElement={store.photoImageElement}
                boxes={boxes}
                selectedBoxId={selectedBoxId}
                hoveredBoxId={store.hoveredBoxId}
                activeTool={store.activeTool}
                zoom={store.zoom}
                isBurned={store.isBurned}
                theme={theme}
                onZoomChange={store.setZoom}
                onTransformStart={store.pushHistorySnapshot}
                onSelectBox={store.setSelectedBoxId}
                onUpdateBBox={store.updateBoxBBox}
                onRemoveBox={store.removeBox}
                onUpdateStyle={handleBoxStyle}
                onAddCustomBox={store.addCustomBox}
              />
              {multiPage && (
                <PageNavigator
                  currentPage={currentPage}
                  totalPages={totalPages}
                  theme={theme}
                  onSetPage={store.setCurrentPage}
                />
              )}
            </div>
          </div>
          {burning && (
            <BurnProgress
              className="flex border-t md:hidden"
              progressText={store.progressText}
              theme={theme}
              onCancel={store.cancelBurn}
            />
          )}
          <MobileActionBar
            activeCount={activeCount}
            totalBoxesCount={boxes.length}
            isBurned={store.isBurned}
            theme={theme}
            canUndo={store.canUndo}
            canRedo={store.canRedo}
            onUndo={store.undo}
            onRedo={store.redo}
            onBurnRedactions={() => void handleBurn()}
            onOpenExportModal={() => void handleOpenExport()}
            onToggleMobileSidebar={() => setDrawerOpen((open) => !open)}
            isMobileSidebarOpen={drawerOpen}
            onClearCanvas={store.clearAllBoxes}
          />
        </div>
      ) : (
        <StartScreen
          onFileSelect={(file) => void openFile(file)}
          onCancel={store.cancelLoad}
          isProcessing={store.isProcessing}
          progressText={store.progressText}
          theme={theme}
          notice={loadFailed ? LOAD_FAILED_NOTICES[store.loadFailure ?? "unreadable"] : undefined}
        />
      )}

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
