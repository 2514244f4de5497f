import { findingPieceIds } from "../../model/findings";
import type { BoxRect, RedactionBox, Tool } from "../../model/records";
import { RedactionBoxOverlay } from "./RedactionBoxOverlay";
import type { OverlayHandlers } from "./useOverlayHandlers";

export interface PageBoxesProps {
  boxes: readonly RedactionBox[];
  page: number;
  selectedBoxId: string | null;
  hoveredBoxId: string | null;
  activeTool: Tool;
  /** The page's size on screen, in pixels. */
  width: number;
  height: number;
  /** The zone a draw under way would add. */
  zone: BoxRect | null;
  handlersFor: (id: string) => OverlayHandlers;
}

/** The boxes of the page on display over its picture, and the zone a draw would add. */
export function PageBoxes({ boxes, page, selectedBoxId, width, height, ...props }: PageBoxesProps) {
  // The other pieces of a value broken across lines light up with the piece in hand.
  const hoveredPieces = findingPieceIds(boxes, props.hoveredBoxId ?? "");
  const selectedPieces = findingPieceIds(boxes, selectedBoxId ?? "");
  return (
    <div className="absolute inset-0">
      {boxes.map((box) =>
        box.page === page ? (
          <RedactionBoxOverlay
            key={box.id}
            box={box}
            isSelected={selectedBoxId === box.id}
            isHovered={
              hoveredPieces.has(box.id) || (selectedPieces.has(box.id) && selectedBoxId !== box.id)
            }
            containerWidth={width}
            containerHeight={height}
            activeTool={props.activeTool}
            {...props.handlersFor(box.id)}
          />
        ) : null,
      )}
      {props.zone && <ZonePreview zone={props.zone} width={width} height={height} />}
    </div>
  );
}

/** The zone a draw under way would add, over the boxes. */
/** The zone a draw under way would add, over the boxes. */
function ZonePreview({ zone, width, height }: { zone: BoxRect; width: number; height: number }) {
  return (
    <div
      data-testid="zone-preview"
      className="pointer-events-none absolute z-50 animate-pulse rounded-sm border-2 border-dashed border-blue-500 bg-blue-500/20"
      style={{
        left: (zone.x / 100) * width,
        top: (zone.y / 100) * height,
        width: (zone.w / 100) * width,
        height: (zone.h / 100) * height,
      }}
    />
  );
}
