import type { StudioStore } from "../../studio/store";
import { StudioToolbar } from "../../studio/toolbar/StudioToolbar";

export interface EditorToolbarProps {
  store: StudioStore;
  onBurn: () => void;
  onOpenExport: () => void;
}

/** The toolbar over the open document; a style picked there goes to the selected box too. */
export function EditorToolbar({ store, onBurn, onOpenExport }: EditorToolbarProps) {
  const { boxes, selectedBoxId, activeCount } = store;
  const selectedBox = selectedBoxId ? boxes.find((box) => box.id === selectedBoxId) : undefined;

  return (
    <StudioToolbar
      activeTool={store.activeTool}
      activeStyle={store.activeStyle}
      customColor={store.customColor}
      isBurned={store.isBurned}
      theme={store.theme}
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
      onSetStyle={store.chooseStyle}
      onApplyStyleToAll={(style, color) => store.applyStyleToAll(style, color)}
      onClearCanvas={store.clearAllBoxes}
      onBurnRedactions={onBurn}
      onOpenExportModal={onOpenExport}
    />
  );
}
