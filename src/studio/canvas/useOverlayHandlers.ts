import { useRef, type RefObject } from "react";
import type { BoxRect, RedactionStyle } from "../../model/records";
import type { RedactionBoxOverlayProps } from "./RedactionBoxOverlay";

/** What the canvas passes on to each box's overlay. */
export interface OverlayHandlerSource {
  onSelectBox: (id: string | null) => void;
  onUpdateBBox: (id: string, bbox: BoxRect) => void;
  onRemoveBox: (id: string) => void;
  onUpdateStyle: (id: string, style: RedactionStyle, color?: string) => void;
  onTransformStart?: () => void;
}

export type OverlayHandlers = Pick<
  RedactionBoxOverlayProps,
  "onSelect" | "onUpdateBBox" | "onRemove" | "onUpdateStyle" | "onTransformStart"
>;

/** The handlers of the overlay of box `id`, the same from render to render. */
export function useOverlayHandlers(
  latest: RefObject<OverlayHandlerSource>,
): (id: string) => OverlayHandlers {
  // Overlays are memoised; handlers stay the same per box id and read the latest properties,
  // so a drag re-renders only the overlay whose box changed.
  const handlerCache = useRef(new Map<string, OverlayHandlers>());
  return function handlersFor(id: string): OverlayHandlers {
    let handlers = handlerCache.current.get(id);
    if (!handlers) {
      handlers = {
        onSelect: () => latest.current.onSelectBox(id),
        onUpdateBBox: (bbox) => latest.current.onUpdateBBox(id, bbox),
        onRemove: () => latest.current.onRemoveBox(id),
        onUpdateStyle: (style, color) => latest.current.onUpdateStyle(id, style, color),
        onTransformStart: () => latest.current.onTransformStart?.(),
      };
      handlerCache.current.set(id, handlers);
    }
    return handlers;
  };
}
