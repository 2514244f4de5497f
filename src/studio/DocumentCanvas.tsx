import { useEffect, useRef, useState, type PointerEvent } from "react";
import type { BoxRect, RedactionBox, RedactionStyle, Tool } from "../detection/types";
import type { PdfPage } from "../intake/types";
import { finishedZone, pointInPage, zoneRect, type Point } from "./gestures";
import { RedactionBoxOverlay, type RedactionBoxOverlayProps } from "./RedactionBoxOverlay";
import { drawScaledSmoothly, photoRasterSize } from "./smoothScale";
import { THIN_SCROLLBAR } from "./styles";
import { DEFAULT_PAGE_SIZE, fitZoom, photoPageSize, type PageSize } from "./zoom";
import { useLatest } from "./hooks";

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
  theme: "light" | "dark";
  onZoomChange: (zoom: number) => void;
  onTransformStart?: () => void;
  onSelectBox: (id: string | null) => void;
  onUpdateBBox: (id: string, bbox: BoxRect) => void;
  onRemoveBox: (id: string) => void;
  onUpdateStyle: (id: string, style: RedactionStyle, color?: string) => void;
  onAddCustomBox: (page: number, bbox: BoxRect) => void;
}

type BoxHandlers = Pick<
  RedactionBoxOverlayProps,
  "onSelect" | "onUpdateBBox" | "onRemove" | "onUpdateStyle" | "onTransformStart"
>;

interface PanOrigin {
  x: number;
  y: number;
  scrollLeft: number;
  scrollTop: number;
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
  const light = props.theme === "light";
  const viewport = useRef<HTMLDivElement>(null);
  const pageElement = useRef<HTMLDivElement>(null);
  const pageCanvas = useRef<HTMLCanvasElement>(null);
  const [pageSize, setPageSize] = useState<PageSize>(DEFAULT_PAGE_SIZE);
  const [panOrigin, setPanOrigin] = useState<PanOrigin | null>(null);
  const drawStart = useRef<Point | null>(null);
  // The latest pointer position of a draw: a release can arrive before the move that preceded
  // it has been rendered, so the zone is never read back from state.
  const drawPoint = useRef<Point | null>(null);
  const [zone, setZone] = useState<BoxRect | null>(null);

  // Overlays are memoised; handlers stay the same per box id and read the latest properties,
  // so a drag re-renders only the overlay whose box changed.
  const latest = useLatest(props);
  const handlerCache = useRef(new Map<string, BoxHandlers>());
  function handlersFor(id: string): BoxHandlers {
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
  }

  const pdfPage =
    doc?.type === "pdf" ? pdfPages.find((page) => page.pageNumber === currentPage) : undefined;

  useEffect(() => {
    if (!doc) return;
    if (doc.type === "pdf") {
      if (pdfPage) setPageSize({ width: pdfPage.width, height: pdfPage.height });
    } else if (photoImageElement) {
      const size = photoPageSize(photoImageElement);
      setPageSize((old) => (old.width === size.width && old.height === size.height ? old : size));
    }
  }, [doc, pdfPage, photoImageElement]);

  useEffect(() => {
    if (!doc || doc.type !== "pdf" || !pdfPage) return;
    let cancelled = false;
    pdfPage.renderPage(2).then(
      (raster) => {
        const canvas = pageCanvas.current;
        if (cancelled || !canvas) {
          // A page that is no longer on display: drop its raster's memory now, not at some GC.
          raster.width = 0;
          raster.height = 0;
          return;
        }
        canvas.width = raster.width;
        canvas.height = raster.height;
        const context = canvas.getContext("2d");
        if (context) {
          context.setTransform(1, 0, 0, 1, 0, 0);
          context.drawImage(raster, 0, 0);
        }
        raster.width = 0;
        raster.height = 0;
      },
      (error: unknown) => {
        if (!cancelled) console.error("PDF page render failed:", error);
      },
    );
    return () => {
      cancelled = true;
    };
  }, [doc, pdfPage]);

  // A photo is drawn at the device pixels it covers (at most its page size), smoothed in steps:
  // engines differ in how well they shrink a canvas or an image themselves, and WebKit's shows
  // a shrunken photo's fine print jagged. A zoom change redraws it; PDF pages are not redrawn.
  // The photo shrunk once to its page size, so that a zoom step shrinks at most 1400 pixels.
  const pageCopy = useRef<{ image: HTMLImageElement; size: PageSize; canvas: HTMLCanvasElement }>(
    null,
  );
  useEffect(
    () => () => {
      const cached = pageCopy.current;
      pageCopy.current = null;
      if (cached) {
        cached.canvas.width = 0;
        cached.canvas.height = 0;
      }
    },
    [],
  );
  function photoAtPageSize(image: HTMLImageElement, size: PageSize): CanvasImageSource {
    const cached = pageCopy.current;
    if (cached?.image === image && cached.size === size) return cached.canvas;
    if (cached) {
      cached.canvas.width = 0;
      cached.canvas.height = 0;
    }
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext("2d");
    if (!context) return image;
    const natural = {
      width: image.naturalWidth || image.width || size.width,
      height: image.naturalHeight || image.height || size.height,
    };
    drawScaledSmoothly(context, image, natural, size);
    pageCopy.current = { image, size, canvas };
    return canvas;
  }
  const { width: rasterWidth, height: rasterHeight } = photoRasterSize(
    pageSize,
    zoom,
    window.devicePixelRatio,
  );
  useEffect(() => {
    const canvas = pageCanvas.current;
    if (!doc || doc.type !== "image" || !photoImageElement || !canvas) return;
    const raster = { width: rasterWidth, height: rasterHeight };
    if (canvas.width !== raster.width) canvas.width = raster.width;
    if (canvas.height !== raster.height) canvas.height = raster.height;
    const context = canvas.getContext("2d");
    if (!context) return;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, canvas.width, canvas.height);
    drawScaledSmoothly(context, photoAtPageSize(photoImageElement, pageSize), pageSize, raster);
  }, [doc, photoImageElement, pageSize, rasterWidth, rasterHeight]);

  const digest = doc?.originalSha256;
  const hasDocument = !!doc;
  useEffect(() => {
    const view = viewport.current;
    if (!hasDocument || !view) return;
    const z = fitZoom({
      viewportWidth: view.clientWidth,
      viewportHeight: view.clientHeight,
      pageWidth: pageSize.width,
      pageHeight: pageSize.height,
      windowWidth: window.innerWidth,
    });
    if (z !== null) latest.current.onZoomChange(z);
  }, [hasDocument, digest, pageSize.width, pageSize.height, latest]);

  const displayWidth = pageSize.width * zoom;
  const displayHeight = pageSize.height * zoom;

  function handleViewportPointerDown(event: PointerEvent<HTMLDivElement>) {
    const view = viewport.current;
    if (activeTool === "pan" && view) {
      setPanOrigin({
        x: event.clientX,
        y: event.clientY,
        scrollLeft: view.scrollLeft,
        scrollTop: view.scrollTop,
      });
      return;
    }
    const target = event.target;
    if (
      target === view ||
      target === pageElement.current ||
      target === pageCanvas.current ||
      (target as HTMLElement).dataset?.pageFrame === "true"
    ) {
      props.onSelectBox(null);
    }
  }

  function handlePagePointerDown(event: PointerEvent<HTMLDivElement>) {
    if (activeTool === "pan") return;
    if (activeTool === "select") {
      props.onSelectBox(null);
      return;
    }
    event.stopPropagation();
    props.onTransformStart?.();
    try {
      (event.target as Element).setPointerCapture(event.pointerId);
    } catch {
      // A refused capture only means moves outside the page are not seen.
    }
    const page = pageElement.current;
    if (!page) return;
    const start = pointInPage({ x: event.clientX, y: event.clientY }, page.getBoundingClientRect());
    drawStart.current = start;
    drawPoint.current = start;
    setZone({ x: start.x, y: start.y, w: 0, h: 0 });
  }

  function handleCanvasPointerMove(event: PointerEvent<HTMLDivElement>) {
    const view = viewport.current;
    if (panOrigin && view) {
      view.scrollLeft = panOrigin.scrollLeft - (event.clientX - panOrigin.x);
      view.scrollTop = panOrigin.scrollTop - (event.clientY - panOrigin.y);
      return;
    }
    const start = drawStart.current;
    const page = pageElement.current;
    if (start && page) {
      const point = pointInPage(
        { x: event.clientX, y: event.clientY },
        page.getBoundingClientRect(),
      );
      drawPoint.current = point;
      setZone(zoneRect(start, point));
    }
  }

  function handleCanvasPointerUp(event: PointerEvent<HTMLDivElement>) {
    try {
      (event.target as Element).releasePointerCapture(event.pointerId);
    } catch {
      // Nothing was captured.
    }
    setPanOrigin(null);
    const start = drawStart.current;
    const page = pageElement.current;
    if (start && page) {
      // A cancel may carry no position of its own; it ends at the last point seen.
      const end =
        event.type === "pointerup"
          ? pointInPage({ x: event.clientX, y: event.clientY }, page.getBoundingClientRect())
          : (drawPoint.current ?? start);
      const added = finishedZone(zoneRect(start, end));
      if (added) props.onAddCustomBox(currentPage, added);
    }
    drawStart.current = null;
    drawPoint.current = null;
    setZone(null);
  }

  const drawing = activeTool === "draw";
  const cursor = drawing
    ? "cursor-crosshair"
    : activeTool === "pan"
      ? panOrigin
        ? "cursor-grabbing"
        : "cursor-grab"
      : "cursor-default";
  const touchAction = drawing ? "none" : "auto";

  return (
    <div
      ref={viewport}
      data-testid="canvas-viewport"
      className={`relative h-full w-full overflow-auto select-none ${THIN_SCROLLBAR} ${cursor} ${
        light ? "bg-[#f5f5f7]" : "bg-[#0b0c10]"
      }`}
      style={{ touchAction }}
      onPointerDown={handleViewportPointerDown}
      onPointerMove={handleCanvasPointerMove}
      onPointerUp={handleCanvasPointerUp}
      onPointerCancel={handleCanvasPointerUp}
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
            light
              ? "shadow-[0_4px_30px_rgba(0,0,0,0.1)] ring-1 ring-black/5"
              : "shadow-2xl ring-1 ring-white/10"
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
                    isHovered={props.hoveredBoxId === box.id}
                    containerWidth={displayWidth}
                    containerHeight={displayHeight}
                    {...handlersFor(box.id)}
                  />
                ) : null,
              )}
              {zone && (
                <div
                  data-testid="zone-preview"
                  className="pointer-events-none absolute z-50 animate-pulse rounded-sm border-2 border-dashed border-blue-500 bg-blue-500/20"
                  style={{
                    left: (zone.x / 100) * displayWidth,
                    top: (zone.y / 100) * displayHeight,
                    width: (zone.w / 100) * displayWidth,
                    height: (zone.h / 100) * displayHeight,
                  }}
                />
              )}
            </div>
          )}
          {isBurned && (
            <div className="pointer-events-none absolute top-3 right-3 rounded-full bg-emerald-700/90 px-3 py-1 text-[11px] font-semibold text-white shadow-md backdrop-blur-sm">
              ✓ Cryptographically Burned (Safe)
            </div>
          )}
        </div>
      </div>
    </div>
  );
}
