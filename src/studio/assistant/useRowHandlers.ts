import { useState } from "react";
import type { RedactionBox, RedactionStyle } from "../../model/records";
import type { RowHandlers } from "./AssistantBoxRow";
import { useLatest } from "../hooks";

/** What the review list's rows report, as the panel's caller hears it. */
export interface RowCallbacks {
  onSelectBox: (id: string) => void;
  onJumpToPage: (page: number) => void;
  onHoverBox: (id: string | null) => void;
  onToggleActive: (id: string) => void;
  onUpdateStyle: (id: string, style: RedactionStyle) => void;
  onRemoveBox: (id: string) => void;
}

/**
 * One set of row handlers for the panel's life, each calling the callback of the latest render,
 * so that the memoised rows are not drawn again when only a callback changed.
 */
export function useRowHandlers(callbacks: RowCallbacks): RowHandlers {
  const latest = useLatest(callbacks);
  const [handlers] = useState<RowHandlers>(() => ({
    onSelect: (box: RedactionBox) => {
      latest.current.onSelectBox(box.id);
      latest.current.onJumpToPage(box.page);
    },
    onHover: (id) => latest.current.onHoverBox(id),
    onToggleActive: (id) => latest.current.onToggleActive(id),
    onUpdateStyle: (id, style) => latest.current.onUpdateStyle(id, style),
    onRemove: (id) => latest.current.onRemoveBox(id),
  }));
  return handlers;
}
