import "../../src/index.css";
import { StrictMode, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import type { RedactionStyle } from "../../src/model/records";
import { findTextOnPages, makeSearchBoxes } from "../../src/detection/find";
import { defaultLoadServices } from "../../src/detection/loadServices";
import { openScannedPdf } from "../../src/detection/loadServices";
import { useStudioStore, type StudioServices, type StudioStore } from "../../src/studio/store";
import { DocumentCanvas } from "../../src/studio/DocumentCanvas";
import { FindRedactPanel } from "../../src/studio/FindRedactPanel";
import { useKeyboardShortcuts } from "../../src/studio/keyboard";
import { MobileActionBar } from "../../src/studio/MobileActionBar";
import { RedactionAssistantPanel } from "../../src/studio/RedactionAssistantPanel";
import { StudioToolbar } from "../../src/studio/StudioToolbar";
import { WIDE_WINDOW } from "../../src/studio/styles";
import { largeDocument, statementDocument, threePageDocument } from "./fixtures";
import { getState, ops, useHarnessState } from "./state";

/** The store fields and operations the editor's views are wired to. */
export type EditorStudio = Pick<
  StudioStore,
  | "pdfPages"
  | "photoImageElement"
  | "boxes"
  | "currentPage"
  | "selectedBoxId"
  | "hoveredBoxId"
  | "activeStyle"
  | "customColor"
  | "activeTool"
  | "zoom"
  | "isBurned"
  | "theme"
  | "canUndo"
  | "canRedo"
  | "stripExifGps"
  | "setCurrentPage"
  | "setSelectedBoxId"
  | "setHoveredBoxId"
  | "setActiveStyle"
  | "setCustomColor"
  | "setActiveTool"
  | "setZoom"
  | "toggleStripExifGps"
  | "toggleBoxActive"
  | "removeBox"
  | "clearAllBoxes"
  | "approveAllInCategory"
  | "dismissAllInCategory"
  | "updateBoxBBox"
  | "updateBoxStyle"
  | "applyStyleToAll"
  | "undo"
  | "redo"
  | "pushHistorySnapshot"
  | "addCustomBox"
  | "searchText"
  | "addSearchBoxes"
> & {
  doc: { type: "pdf" | "image"; totalPages: number; originalSha256: string } | null;
  burn: () => void;
};

// Wires the views the way the application root does, over either state holder.
function Editor({ studio: s }: { studio: EditorStudio }) {
  const latest = useRef(s);
  useEffect(() => {
    latest.current = s;
  });
  const ops = s;
  const [drawerOpen, setDrawerOpen] = useState(false);
  const doc = s.doc;
  const selected = s.boxes.find((box) => box.id === s.selectedBoxId);
  const activeCount = s.boxes.filter((box) => box.active).length;
  const multiPage = !!doc && doc.totalPages > 1;
  const closeDrawerWhenNarrow = () => {
    if (window.innerWidth < WIDE_WINDOW) setDrawerOpen(false);
  };

  useKeyboardShortcuts({
    selectedBoxId: s.selectedBoxId,
    onRemoveSelectedBox: ops.removeBox,
    onDeselect: () => ops.setSelectedBoxId(null),
    onSetTool: ops.setActiveTool,
    onSetStyle: (style: RedactionStyle) => {
      ops.setActiveStyle(style);
      const id = latest.current.selectedBoxId;
      if (id) ops.updateBoxStyle(id, style);
    },
    onUndo: ops.undo,
    onRedo: ops.redo,
    onNextPage: multiPage
      ? () => ops.setCurrentPage(Math.min(doc.totalPages, latest.current.currentPage + 1))
      : undefined,
    onPrevPage: multiPage
      ? () => ops.setCurrentPage(Math.max(1, latest.current.currentPage - 1))
      : undefined,
  });

  const onSearch = useCallback((query: string) => latest.current.searchText(query), []);
  if (!doc) return <p>no document</p>;
  const light = s.theme === "light";
  return (
    <div
      className={`flex h-dvh w-screen flex-col overflow-hidden select-none ${
        light ? "bg-[#f5f5f7] text-[#1d1d1f]" : "bg-[#0b0c10] text-zinc-100"
      }`}
      style={{ fontFamily: '"Plus Jakarta Sans Variable", sans-serif' }}
    >
      <StudioToolbar
        activeTool={s.activeTool}
        activeStyle={s.activeStyle}
        customColor={s.customColor}
        activeCount={activeCount}
        totalBoxesCount={s.boxes.length}
        isBurned={s.isBurned}
        theme={s.theme}
        hasSelectedBox={!!s.selectedBoxId}
        selectedBoxStyle={selected?.style}
        selectedBoxColor={selected?.customColor}
        canUndo={s.canUndo}
        canRedo={s.canRedo}
        onUndo={ops.undo}
        onRedo={ops.redo}
        onSetTool={ops.setActiveTool}
        onSetStyle={(style, color) => {
          ops.setActiveStyle(style);
          if (color) ops.setCustomColor(color);
          if (s.selectedBoxId) ops.updateBoxStyle(s.selectedBoxId, style, color);
        }}
        onApplyStyleToAll={ops.applyStyleToAll}
        onClearCanvas={ops.clearAllBoxes}
        onBurnRedactions={() => s.burn()}
        onOpenExportModal={() => {}}
      />
      <div className="flex min-h-0 flex-1">
        <RedactionAssistantPanel
          boxes={s.boxes}
          selectedBoxId={s.selectedBoxId}
          hoveredBoxId={s.hoveredBoxId}
          theme={s.theme}
          isOpenOnMobile={drawerOpen}
          onCloseMobile={() => setDrawerOpen(false)}
          onSelectBox={(id) => {
            ops.setSelectedBoxId(id);
            closeDrawerWhenNarrow();
          }}
          onHoverBox={ops.setHoveredBoxId}
          onToggleActive={ops.toggleBoxActive}
          onRemoveBox={ops.removeBox}
          onApproveAll={ops.approveAllInCategory}
          onDismissAll={ops.dismissAllInCategory}
          onUpdateStyle={ops.updateBoxStyle}
          onJumpToPage={(page) => {
            ops.setCurrentPage(page);
            closeDrawerWhenNarrow();
          }}
          isImageDoc={doc.type === "image"}
          stripExifGps={s.stripExifGps}
          onToggleStripExifGps={ops.toggleStripExifGps}
          topSlot={
            doc.type === "image" ? null : (
              <FindRedactPanel
                theme={s.theme}
                onSearch={onSearch}
                onRedactAll={ops.addSearchBoxes}
                onJumpToPage={ops.setCurrentPage}
              />
            )
          }
        />
        <div className="relative min-w-0 flex-1">
          <DocumentCanvas
            document={doc}
            currentPage={s.currentPage}
            pdfPages={s.pdfPages}
            photoImageElement={s.photoImageElement}
            boxes={s.boxes}
            selectedBoxId={s.selectedBoxId}
            hoveredBoxId={s.hoveredBoxId}
            activeTool={s.activeTool}
            zoom={s.zoom}
            isBurned={s.isBurned}
            theme={s.theme}
            onZoomChange={ops.setZoom}
            onTransformStart={ops.pushHistorySnapshot}
            onSelectBox={ops.setSelectedBoxId}
            onUpdateBBox={ops.updateBoxBBox}
            onRemoveBox={ops.removeBox}
            onUpdateStyle={ops.updateBoxStyle}
            onAddCustomBox={ops.addCustomBox}
          />
          <div
            data-testid="page-indicator"
            className="pointer-events-none absolute bottom-3 left-1/2 -translate-x-1/2 rounded-full bg-black/60 px-3 py-1 text-xs text-white"
          >
            {s.currentPage} / {doc.totalPages}
          </div>
        </div>
      </div>
      <MobileActionBar
        activeCount={activeCount}
        totalBoxesCount={s.boxes.length}
        isBurned={s.isBurned}
        theme={s.theme}
        canUndo={s.canUndo}
        canRedo={s.canRedo}
        onUndo={ops.undo}
        onRedo={ops.redo}
        onBurnRedactions={() => s.burn()}
        onOpenExportModal={() => {}}
        onToggleMobileSidebar={() => setDrawerOpen((open) => !open)}
        isMobileSidebarOpen={drawerOpen}
        onClearCanvas={ops.clearAllBoxes}
      />
    </div>
  );
}

const documents = {
  statement: statementDocument,
  threePage: threePageDocument,
  large: largeDocument,
};

/** The views over the in-test state holder. */
function HarnessEditor() {
  const state = useHarnessState();
  const studio = useMemo<EditorStudio>(
    () => ({
      ...state,
      ...ops,
      pdfPages: state.doc?.pages ?? [],
      photoImageElement: null,
      canUndo: state.undoStack.length > 0,
      canRedo: state.redoStack.length > 0,
      stripExifGps: true,
      toggleStripExifGps: () => {},
      burn: () => ops.setBurned(true),
    }),
    [state],
  );
  return <Editor studio={studio} />;
}

const storeServices: StudioServices = {
  load: defaultLoadServices,
  findTextOnPages,
  makeSearchBoxes,
};
let currentStore: StudioStore | null = null;

/** The views over the studio's own store, fed by real loads. */
function StoreEditor() {
  const store = useStudioStore(storeServices);
  useEffect(() => {
    currentStore = store;
  });
  const studio = useMemo<EditorStudio>(
    () => ({ ...store, burn: () => void store.burnRedactions() }),
    [store],
  );
  return <Editor studio={studio} />;
}

declare global {
  interface Window {
    studioViews: {
      load: (name: keyof typeof documents, theme?: "light" | "dark") => void;
      /** Opens a real PDF through the intake, as a load would, and counts page renders. */
      loadPdf: (base64: string) => Promise<void>;
      renders: Record<number, number>;
      state: typeof getState;
      ops: typeof ops;
      /** With `?store=real`: hands a file to the store's own load. */
      loadFile: (base64: string, name: string, type: string) => Promise<void>;
      store: () => StudioStore | null;
    };
  }
}

const renders: Record<number, number> = {};

function bytesOf(base64: string): Uint8Array<ArrayBuffer> {
  return Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
}

async function loadPdf(base64: string) {
  const opened = await openScannedPdf(
    new Blob([bytesOf(base64)], { type: "application/pdf" }),
    "blackout",
  );
  const pages = opened.pages.map((page) => ({
    ...page,
    renderPage: (scale?: number) => {
      renders[page.pageNumber] = (renders[page.pageNumber] ?? 0) + 1;
      return page.renderPage(scale);
    },
  }));
  ops.load({
    type: "pdf",
    name: "fixture.pdf",
    originalSha256: `pdf-${Date.now()}`,
    totalPages: opened.numPages,
    pages,
    boxes: pages.flatMap((page) => page.detectedBoxes),
  });
}

window.studioViews = {
  load: (name, theme) => ops.load(documents[name](), theme),
  loadPdf,
  renders,
  state: getState,
  ops,
  loadFile: async (base64, name, type) => {
    if (!currentStore) throw new Error("open the harness with ?store=real");
    await currentStore.handleLoadFile(new File([bytesOf(base64)], name, { type }));
  },
  store: () => currentStore,
};

const realStore = new URLSearchParams(location.search).get("store") === "real";
createRoot(document.getElementById("root")!).render(
  <StrictMode>{realStore ? <StoreEditor /> : <HarnessEditor />}</StrictMode>,
);
