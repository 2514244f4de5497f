import { useState, type ReactNode } from "react";
import type { RedactionStyle } from "../model/records";
import { BurnProgress } from "../studio/BurnProgress";
import { DocumentCanvas } from "../studio/DocumentCanvas";
import { FindRedactPanel } from "../studio/FindRedactPanel";
import { KeyboardShortcuts } from "../studio/keyboard";
import { MobileActionBar } from "../studio/MobileActionBar";
import { RedactionAssistantPanel } from "../studio/RedactionAssistantPanel";
import type { StudioStore } from "../studio/store";
import { StudioToolbar } from "../studio/StudioToolbar";
import { ExifGpsBar } from "./ExifGpsBar";
import { PageNavigator } from "./PageNavigator";

const DRAWER_BREAKPOINT = 768;

export interface StudioEditorProps {
  store: StudioStore;
  onBurn: () => void;
  onOpenExport: () => void;
  /** Shown while no document is open; the studio's keys stay live meanwhile. */
  empty: ReactNode;
}

/** The open document with its toolbar, review panel, canvas and the studio's keys. */
export function StudioEditor({ store, onBurn, onOpenExport, empty }: StudioEditorProps) {
  const [drawerOpen, setDrawerOpen] = useState(false);
  const { doc, boxes, selectedBoxId, theme, currentPage } = store;
  const activeCount = boxes.filter((box) => box.active).length;
  const selectedBox = selectedBoxId ? boxes.find((box) => box.id === selectedBoxId) : undefined;
  const totalPages = doc?.totalPages ?? 0;
  const multiPage = doc !== null && totalPages > 1;
  // A busy store with a document open is burning; without one it is loading.
  const burning = doc !== null && store.isProcessing;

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
    <>
      <KeyboardShortcuts
        selectedBoxId={selectedBoxId}
        activeTool={store.activeTool}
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
            onBurnRedactions={onBurn}
            onOpenExportModal={onOpenExport}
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
                burnUndrawnPages={store.sanitizedResult?.undrawnPages}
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
            onBurnRedactions={onBurn}
            onOpenExportModal={onOpenExport}
            onToggleMobileSidebar={() => setDrawerOpen((open) => !open)}
            isMobileSidebarOpen={drawerOpen}
            onClearCanvas={store.clearAllBoxes}
          />
        </div>
      ) : (
        empty
      )}
    </>
  );
}
