import { useEffect, useRef, type PointerEvent, type RefObject } from "react";
import { findingPieceIds } from "../model/findings";
import type { BoxRect, RedactionBox, RedactionStyle, Tool } from "../model/records";
import type { PdfPage, UndrawnPage } from "../intake/types";
import { useLatest } from "./hooks";
import { PALETTE } from "./palette";
import { RedactionBoxOverlay } from "./RedactionBoxOverlay";
import { THIN_SCROLLBAR } from "./styles";
import { useCanvasTools } from "./useCanvasTools";
import { useOverlayHandlers } from "./useOverlayHandlers";
import { undrawnPageNotice } from "./undrawnNotice";
import { usePageRaster } from "./usePageRaster";
import { fitZoom } from "./zoom";

/** What the canvas reads of the open file. */
export interface CanvasDocument {
  type: "pdf" | "image";
  originalSha256: string;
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
  theme: "light" | "dark";
  onZoomChange: (zoom: number) => void;
  onTransformStart?: () => void;
  onSelectBox: (id: string | null) => void;
  onUpdateBBox: (id: string, bbox: BoxRect) => void;
  onRemoveBox: (id: string) => void;
  onUpdateStyle: (id: string, style: RedactionStyle, color?: string) => void;
  onAddCustomBox: (page: number, bbox: BoxRect) => void;
}

const CANVAS_TONES: Record<"light" | "dark", { viewport: string; page: string }> = {
  light: {
    viewport: PALETTE.light.backdrop,
    page: "shadow-[0_4px_30px_rgba(0,0,0,0.1)] ring-1 ring-black/5",
  },
  dark: { viewport: PALETTE.dark.backdrop, page: "shadow-2xl ring-1 ring-white/10" },
};

interface PageNoticesProps {
  slowPage: number | null;
  pageCount: number;
  notice: string | null;
  isBurned: boolean;
}

/** What is said over the page: a page still drawing, one drawn with parts left out, a burn. */
function PageNotices({ slowPage, pageCount, notice, isBurned }: PageNoticesProps) {
  return (
    <>
      {slowPage !== null && (
        <div
          role="status"
          className="pointer-events-none absolute top-3 left-3 rounded-full bg-slate-900/80 px-3 py-1 text-[11px] font-semibold text-white shadow-md backdrop-blur-sm"
        >
          Still drawing page {slowPage} of {pageCount}…
        </div>
      )}
      {notice && (
        <div
          role="note"
          data-testid="undrawn-notice"
          className="pointer-events-none absolute right-3 bottom-3 left-3 rounded-lg bg-amber-100/95 px-3 py-2 text-[12px] leading-snug font-medium text-amber-950 shadow-md ring-1 ring-amber-400/60"
        >
          {notice}
        </div>
      )}
      {isBurned && (
        <div className="pointer-events-none absolute top-3 right-3 rounded-full bg-emerald-700/90 px-3 py-1 text-[11px] font-semibold text-white shadow-md backdrop-blur-sm">
          ✓ Cryptographically Burned (Safe)
        </div>
      )}
    </>
  );
}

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

/**
 * Fits the zoom to the free space when a document opens or the page size changes; a zoom the user
 * set survives everything else.
 */
function useFitZoom(
  viewport: RefObject<HTMLDivElement | null>,
  digest: string | undefined,
  pageSize: { width: number; height: number },
  latest: RefObject<{ onZoomChange: (zoom: number) => void }>,
) {
  useEffect(() => {
    const view = viewport.current;
    if (digest === undefined || !view) return;
    const z = fitZoom({
      viewportWidth: view.clientWidth,
      viewportHeight: view.clientHeight,
      pageWidth: pageSize.width,
      pageHeight: pageSize.height,
      windowWidth: window.innerWidth,
    });
    if (z !== null) latest.current.onZoomChange(z);
  }, [viewport, digest, pageSize.width, pageSize.height, latest]);
}

/** The page on display with its boxes, and the select, draw and pan tools. */
export function DocumentCanvas(props: DocumentCanvasProps) {
  const {
    document: doc,
    currentPage,
    pdfPages,
    photoImageElement,
    boxes,
    zoom,
    isBurned,
    activeTool,
  } = props;
  const tone = CANVAS_TONES[props.theme];
  const viewport = useRef<HTMLDivElement>(null);
  const pageElement = useRef<HTMLDivElement>(null);
  const pageCanvas = useRef<HTMLCanvasElement>(null);
  const latest = useLatest(props);
  const { zone, panning, startPan, startDraw } = useCanvasTools(props, viewport, pageElement);
  const handlersFor = useOverlayHandlers(latest);
  // The other pieces of a value broken across lines light up with the piece in hand.
  const hoveredPieces = findingPieceIds(boxes, props.hoveredBoxId ?? "");
  const selectedPieces = findingPieceIds(boxes, props.selectedBoxId ?? "");

  const { pageSize, slowPage, undrawn } = usePageRaster(pageCanvas, {
    document: doc,
    currentPage,
    pdfPages,
    photoImageElement,
    zoom,
  });

  const notice = undrawnPageNotice(
    isBurned ? props.burnUndrawnPages?.find((entry) => entry.page === currentPage)?.parts : undrawn,
  );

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
    if (activeTool === "pan") return;
    if (activeTool === "select") return props.onSelectBox(null);
    startDraw(event);
  }

  const drawing = activeTool === "draw";
  const cursor = drawing
    ? "cursor-crosshair"
    : activeTool === "pan"
      ? panning
        ? "cursor-grabbing"
        : "cursor-grab"
      : "cursor-default";
  const touchAction = drawing ? "none" : "auto";

  return (
    <div
      ref={viewport}
      data-testid="canvas-viewport"
      className={`relative h-full w-full overflow-auto select-none ${THIN_SCROLLBAR} ${cursor} ${
        tone.viewport
      }`}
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
            <div className="absolute inset-0">
              {boxes.map((box) =>
                box.page === currentPage ? (
                  <RedactionBoxOverlay
                    key={box.id}
                    box={box}
                    isSelected={props.selectedBoxId === box.id}
                    isHovered={
                      hoveredPieces.has(box.id) ||
                      (selectedPieces.has(box.id) && props.selectedBoxId !== box.id)
                    }
                    containerWidth={displayWidth}
                    containerHeight={displayHeight}
                    activeTool={activeTool}
                    {...handlersFor(box.id)}
                  />
                ) : null,
              )}
              {zone && <ZonePreview zone={zone} width={displayWidth} height={displayHeight} />}
            </div>
          )}
          <PageNotices
            slowPage={slowPage}
            pageCount={pdfPages.length}
            notice={notice}
            isBurned={isBurned}
          />
        </div>
      </div>
    </div>
  );
}
