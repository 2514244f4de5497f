import { useRef, type PointerEvent } from "react";
import type { BoxRect, RedactionBox, RedactionStyle, Tool } from "../../model/records";
import type { PdfPage, UndrawnPage, UnreadPage } from "../../intake/types";
import type { PhotoScaledDown } from "../../intake/canvasLimits";
import { useLatest } from "../hooks";
import { PALETTE } from "../palette";
import { canvasCursor, pagePressAction } from "../gestures/canvasPointer";
import { PageBoxes } from "./PageBoxes";
import { PageNotices } from "./PageNotices";
import { THIN_SCROLLBAR } from "../styles";
import { useCanvasTools } from "../gestures/useCanvasTools";
import { useOverlayHandlers } from "./useOverlayHandlers";
import { undrawnPageNotice } from "./undrawnNotice";
import { unreadPageNotice } from "./unreadNotice";
import { scaledDownNotice } from "./scaledNotice";
import { usePageRaster } from "./usePageRaster";
import { useInkReach } from "./useInkReach";
import type { GrownBox } from "../store/inkOperations";
import { useFitZoom } from "./useFitZoom";
import type { Theme } from "../store/types";

/** What the canvas reads of the open file. */
export interface CanvasDocument {
  type: "pdf" | "image";
  originalSha256: string;
  unreadPages?: readonly UnreadPage[];
  scaledDown?: PhotoScaledDown;
}

export interface DocumentCanvasProps {
  document: CanvasDocument | null;
  currentPage: number;
  pdfPages: readonly PdfPage[];
  photoImageElement: HTMLImageElement | null;
  boxes: readonly RedactionBox[];
  selectedBoxId: string | null;
  hoveredBoxId: string | null;
  activeTool: Tool;
  zoom: number;
  isBurned: boolean;
  /**
   * The source pages the last burn could not draw whole. The burned pages on display are
   * pictures drawn whole, so while the burn is current their notice comes from here.
   */
  burnUndrawnPages?: readonly UndrawnPage[];
  theme: Theme;
  onZoomChange: (zoom: number) => void;
  onTransformStart?: () => void;
  onSelectBox: (id: string | null) => void;
  onUpdateBBox: (id: string, bbox: BoxRect) => void;
  onRemoveBox: (id: string) => void;
  onUpdateStyle: (id: string, style: RedactionStyle, color?: string) => void;
  onAddCustomBox: (page: number, bbox: BoxRect) => void;
  /** Told of the boxes of the page on display that its drawn pixels grow; nothing is grown without it. */
  onReachInk?: (page: PdfPage, grown: readonly GrownBox[]) => void;
}

const CANVAS_TONES: Record<Theme, { viewport: string; page: string }> = {
  light: {
    viewport: PALETTE.light.backdrop,
    page: "shadow-[0_4px_30px_rgba(0,0,0,0.1)] ring-1 ring-black/5",
  },
  dark: { viewport: PALETTE.dark.backdrop, page: "shadow-2xl ring-1 ring-white/10" },
};

/** The page on display with its boxes, and the select, draw and pan tools. */
export function DocumentCanvas(props: DocumentCanvasProps) {
  const { document: doc, currentPage, pdfPages, zoom, isBurned, activeTool } = props;
  const tone = CANVAS_TONES[props.theme];
  const viewport = useRef<HTMLDivElement>(null);
  const pageElement = useRef<HTMLDivElement>(null);
  const pageCanvas = useRef<HTMLCanvasElement>(null);
  const latest = useLatest(props);
  const { zone, panning, startPan, startDraw } = useCanvasTools(props, viewport, pageElement);
  const handlersFor = useOverlayHandlers(latest);

  const { pageSize, slowPage, undrawn, drawnPage } = usePageRaster(pageCanvas, {
    document: doc,
    currentPage,
    pdfPages,
    photoImageElement: props.photoImageElement,
    zoom,
  });
  useInkReach(pageCanvas, drawnPage, props.boxes, props.onReachInk);
  const notice = undrawnPageNotice(
    isBurned ? props.burnUndrawnPages?.find((entry) => entry.page === currentPage)?.parts : undrawn,
  );
  const readingNotice = unreadPageNotice(
    doc?.unreadPages?.find((entry) => entry.page === currentPage)?.reason,
  );
  const scaledNotice = scaledDownNotice(doc?.scaledDown);
  useFitZoom(viewport, doc?.originalSha256, pageSize, latest);

  const displayWidth = pageSize.width * zoom;
  const displayHeight = pageSize.height * zoom;

  function handleViewportPointerDown(event: PointerEvent<HTMLDivElement>) {
    if (activeTool === "pan") return startPan(event);
    const target = event.target;
    if (
      target === viewport.current ||
      target === pageElement.current ||
      target === pageCanvas.current ||
      (target as HTMLElement).dataset?.pageFrame === "true"
    ) {
      props.onSelectBox(null);
    }
  }

  function handlePagePointerDown(event: PointerEvent<HTMLDivElement>) {
    const action = pagePressAction(activeTool);
    if (action === "deselect") props.onSelectBox(null);
    else if (action === "draw") startDraw(event);
  }

  const touchAction = activeTool === "draw" ? "none" : "auto";

  return (
    <div
      ref={viewport}
      data-testid="canvas-viewport"
      className={`relative h-full w-full overflow-auto select-none ${THIN_SCROLLBAR} ${canvasCursor(
        activeTool,
        panning,
      )} ${tone.viewport}`}
      style={{ touchAction }}
      onPointerDown={handleViewportPointerDown}
    >
      {/* The extra room above the page keeps a selected box's bar and knob in view at the top. */}
      <div
        data-page-frame="true"
        className="flex min-h-full w-fit min-w-full items-center justify-center p-4 pt-10 sm:p-8 sm:pt-10"
      >
        <div
          ref={pageElement}
          data-testid="page"
          className={`relative shrink-0 rounded-sm bg-white transition-[width,height] duration-75 ${
            tone.page
          }`}
          style={{ width: displayWidth, height: displayHeight, touchAction }}
          onPointerDown={handlePagePointerDown}
        >
          <canvas
            ref={pageCanvas}
            data-testid="page-canvas"
            className="pointer-events-none absolute inset-0 h-full w-full rounded-sm"
          />
          {!isBurned && (
            <PageBoxes
              boxes={props.boxes}
              page={currentPage}
              selectedBoxId={props.selectedBoxId}
              hoveredBoxId={props.hoveredBoxId}
              activeTool={activeTool}
              width={displayWidth}
              height={displayHeight}
              zone={zone}
              handlersFor={handlersFor}
            />
          )}
          <PageNotices
            slowPage={slowPage}
            pageCount={pdfPages.length}
            notice={notice}
            readingNotice={readingNotice}
            scaledNotice={scaledNotice}
            isBurned={isBurned}
          />
        </div>
      </div>
    </div>
  );
}
