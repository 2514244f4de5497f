import type { StudioDocument } from "../../intake/loadSequence";
import { FindRedactPanel } from "../../studio/assistant/FindRedactPanel";
import { RedactionAssistantPanel } from "../../studio/assistant/RedactionAssistantPanel";
import type { StudioStore } from "../../studio/store";

export interface EditorPanelProps {
  store: StudioStore;
  doc: StudioDocument;
  drawerOpen: boolean;
  onCloseDrawer: () => void;
  /** A row or a page picked in the drawer: a narrow window closes it to show the page. */
  onPicked: () => void;
}

/** The review panel beside the page, with the text search for a PDF. */
export function EditorPanel({ store, doc, drawerOpen, onCloseDrawer, onPicked }: EditorPanelProps) {
  const { theme } = store;
  return (
    <RedactionAssistantPanel
      boxes={store.boxes}
      selectedBoxId={store.selectedBoxId}
      hoveredBoxId={store.hoveredBoxId}
      theme={theme}
      stripExifGps={store.stripExifGps}
      isImageDoc={doc.type === "image"}
      unreadPages={doc.unreadPages}
      onToggleStripExifGps={store.toggleStripExifGps}
      isOpenOnMobile={drawerOpen}
      onCloseMobile={onCloseDrawer}
      onSelectBox={(id) => {
        store.setSelectedBoxId(id);
        onPicked();
      }}
      onHoverBox={store.setHoveredBoxId}
      onToggleActive={store.toggleBoxActive}
      onRemoveBox={store.removeBox}
      onApproveAll={store.approveAllInCategory}
      onDismissAll={store.dismissAllInCategory}
      onUpdateStyle={(id, style) => store.updateBoxStyle(id, style)}
      onJumpToPage={(page) => {
        store.setCurrentPage(page);
        onPicked();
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
  );
}
