import { Maximize2, ZoomIn, ZoomOut } from "lucide-react";
import { roundHalfUp } from "../../foundation/rounding";
import type { HeaderTone } from "./headerTones";

const HEADER_ZOOM_MIN = 0.3;
const HEADER_ZOOM_MAX = 2.5;
const HEADER_ZOOM_STEP = 0.15;

/** The zoom one press of Zoom In (+1) or Zoom Out (-1) leads to, held within the header's range. */
export function steppedZoom(zoom: number, direction: 1 | -1): number {
  const next = zoom + direction * HEADER_ZOOM_STEP;
  return direction > 0 ? Math.min(HEADER_ZOOM_MAX, next) : Math.max(HEADER_ZOOM_MIN, next);
}

export interface HeaderZoomProps {
  zoom: number;
  tone: HeaderTone;
  onZoomChange: (zoom: number) => void;
  onFitPage: () => void;
}

/** Zoom out, the zoom in per cent (a press fits the page), zoom in, and Fit Page. */
export function HeaderZoom({ zoom, tone, onZoomChange, onFitPage }: HeaderZoomProps) {
  const { iconButton } = tone;
  return (
    <div
      className={`hidden shrink-0 items-center gap-1 rounded-xl px-1 py-1 md:flex ${tone.zoomGroup}`}
    >
      <button
        type="button"
        title="Zoom Out"
        className={`rounded-lg p-1.5 ${iconButton}`}
        onClick={() => onZoomChange(steppedZoom(zoom, -1))}
      >
        <ZoomOut size={16} />
      </button>
      <button
        type="button"
        title="Click to Fit Full Page on Screen"
        className={`min-w-[3.25rem] rounded-lg px-1 py-1 font-mono text-xs ${iconButton}`}
        onClick={onFitPage}
      >
        {roundHalfUp(zoom * 100)}%
      </button>
      <button
        type="button"
        title="Zoom In"
        className={`rounded-lg p-1.5 ${iconButton}`}
        onClick={() => onZoomChange(steppedZoom(zoom, 1))}
      >
        <ZoomIn size={16} />
      </button>
      <span className={`mx-1 h-5 w-px ${tone.divider}`} />
      <button
        type="button"
        title="Fit Full Page to Screen"
        className={`flex items-center gap-1 rounded-lg px-2 py-1 text-xs font-semibold whitespace-nowrap ${
          tone.fitPage
        } ${iconButton}`}
        onClick={onFitPage}
      >
        <Maximize2 size={14} />
        <span className="max-lg:sr-only">Fit Page</span>
      </button>
    </div>
  );
}
