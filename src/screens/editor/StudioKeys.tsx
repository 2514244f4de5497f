import { KeyboardShortcuts } from "../../studio/gestures/keyboard";
import type { StudioStore } from "../../studio/store";

/** The studio's keys, bound to the store; the page keys only while there are pages to step. */
export function StudioKeys({ store }: { store: StudioStore }) {
  const multiPage = store.doc !== null && store.doc.totalPages > 1;
  return (
    <KeyboardShortcuts
      selectedBoxId={store.selectedBoxId}
      activeTool={store.activeTool}
      onRemoveSelectedBox={(id) => store.removeBox(id)}
      onDeselect={() => store.setSelectedBoxId(null)}
      onSetTool={store.setActiveTool}
      // A key gives no colour: the selected box keeps its own, and the studio's stays.
      onSetStyle={(style) => store.chooseStyle(style)}
      onUndo={store.undo}
      onRedo={store.redo}
      onNextPage={multiPage ? () => store.stepPage(1) : undefined}
      onPrevPage={multiPage ? () => store.stepPage(-1) : undefined}
    />
  );
}
