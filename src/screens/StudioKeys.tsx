import { KeyboardShortcuts } from "../studio/gestures/keyboard";
import type { StudioStore } from "../studio/store";

/** The studio's keys, bound to the store; the page keys only while there are pages to step. */
export function StudioKeys({ store }: { store: StudioStore }) {
  const { selectedBoxId, currentPage } = store;
  const totalPages = store.doc?.totalPages ?? 0;
  const multiPage = store.doc !== null && totalPages > 1;
  return (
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
      onPrevPage={multiPage ? () => store.setCurrentPage(Math.max(1, currentPage - 1)) : undefined}
    />
  );
}
