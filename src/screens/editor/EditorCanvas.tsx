import type { StudioDocument } from "../../intake/loadSequence";
import { DocumentCanvas } from "../../studio/canvas/DocumentCanvas";
import type { StudioStore } from "../../studio/store";
import { PageNavigator } from "./PageNavigator";

/** The page on display with its boxes, and the page navigator over it for a document of pages. */
export function EditorCanvas({ store, doc }: { store: StudioStore; doc: StudioDocument }) {
  const { theme, currentPage } = store;
  return (
    <div className="relative min-w-0 flex-1">
      <DocumentCanvas
        document={doc}
        currentPage={currentPage}
        pdfPages={store.pdfPages}
        photoImageElement={store.photoImageElement}
        boxes={store.boxes}
        selectedBoxId={store.selectedBoxId}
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
        onUpdateStyle={(id, style, color) => store.updateBoxStyle(id, style, color)}
        onAddCustomBox={store.addCustomBox}
        onReachInk={store.placeGrownBoxes}
      />
      {doc.totalPages > 1 && (
        <PageNavigator
          currentPage={currentPage}
          totalPages={doc.totalPages}
          theme={theme}
          onStepPage={store.stepPage}
        />
      )}
    </div>
  );
}
