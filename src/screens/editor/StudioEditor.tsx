import { useState, type ReactNode } from "react";
import { BurnProgress } from "../../studio/toolbar/BurnProgress";
import { MobileActionBar } from "../../studio/toolbar/MobileActionBar";
import type { StudioStore } from "../../studio/store";
import { WIDE_WINDOW } from "../../studio/styles";
import { EditorCanvas } from "./EditorCanvas";
import { EditorPanel } from "./EditorPanel";
import { EditorToolbar } from "./EditorToolbar";
import { ExifGpsBar } from "./ExifGpsBar";
import { StudioKeys } from "./StudioKeys";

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
  const { doc, boxes, theme, activeCount } = store;
  // A busy store with a document open is burning; without one it is loading.
  const burning = doc !== null && store.isProcessing;
  const closeDrawerOnNarrow = () => {
    if (window.innerWidth < WIDE_WINDOW) setDrawerOpen(false);
  };
  const burnProgress = (className: string) =>
    burning && (
      <BurnProgress
        className={className}
        progressText={store.progressText}
        theme={theme}
        onCancel={store.cancelBurn}
      />
    );

  return (
    <>
      <StudioKeys store={store} />
      {doc ? (
        <div className="flex min-h-0 flex-1 flex-col overflow-hidden">
          <EditorToolbar store={store} onBurn={onBurn} onOpenExport={onOpenExport} />
          {burnProgress("hidden md:flex")}
          {doc.type === "image" && (
            <ExifGpsBar
              stripExifGps={store.stripExifGps}
              theme={theme}
              onToggle={store.toggleStripExifGps}
            />
          )}
          <div className="flex min-h-0 flex-1 overflow-hidden">
            <EditorPanel
              store={store}
              doc={doc}
              drawerOpen={drawerOpen}
              onCloseDrawer={() => setDrawerOpen(false)}
              onPicked={closeDrawerOnNarrow}
            />
            <EditorCanvas store={store} doc={doc} />
          </div>
          {burnProgress("flex border-t md:hidden")}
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
