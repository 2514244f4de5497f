import { Lock, Maximize2, Moon, RotateCcw, Sparkles, Sun, ZoomIn, ZoomOut } from "lucide-react";
import type { StudioDocument } from "../intake/loadSequence";
import { visibleFormatControls } from "../foundation/displayText";
import { roundHalfUp } from "../foundation/rounding";
import { PALETTE } from "../studio/palette";

const HEADER_ZOOM_MIN = 0.3;
const HEADER_ZOOM_MAX = 2.5;
const HEADER_ZOOM_STEP = 0.15;

export interface StudioHeaderProps {
  document: StudioDocument | null;
  zoom: number;
  theme: "light" | "dark";
  onToggleTheme: () => void;
  onZoomChange: (zoom: number) => void;
  onFitPage: () => void;
  onOpenAuditSettings: () => void;
  onReset: () => void;
}

/** "(3.34 MB)" for 3,500,000 bytes. */
function formatMegabytes(sizeBytes: number): string {
  return `(${(sizeBytes / 1048576).toFixed(2)} MB)`;
}

interface HeaderTone {
  frame: string;
  zoomGroup: string;
  iconButton: string;
  studioBlue: string;
  muted: string;
  offlineBadge: string;
  divider: string;
  fitPage: string;
  localBadge: string;
  auditButton: string;
  auditIcon: string;
  newFile: string;
}

const { light, dark } = PALETTE;

const HEADER_TONES: Record<"light" | "dark", HeaderTone> = {
  light: {
    frame: `bg-white/95 border-b ${light.line} ${light.ink}`,
    zoomGroup: `${light.tray} border ${light.line}`,
    iconButton: light.hover,
    studioBlue: "text-blue-600",
    muted: "text-[#5f5f66]",
    offlineBadge: `${light.accentWash} text-blue-700`,
    divider: light.hairline,
    fitPage: "text-blue-600",
    localBadge: "bg-emerald-50 text-emerald-800",
    auditButton: `${light.line} ${light.hover}`,
    auditIcon: "text-amber-600",
    newFile: "bg-[#1d1d1f] text-white hover:bg-black",
  },
  dark: {
    frame: `bg-[#0f1117]/95 border-b border-white/5 ${dark.ink}`,
    zoomGroup: `bg-[#171a23] border ${dark.line}`,
    iconButton: dark.hover,
    studioBlue: "text-blue-400",
    muted: "text-white/65",
    offlineBadge: `${dark.accentWash} text-blue-300`,
    divider: dark.hairline,
    fitPage: "text-cyan-400",
    localBadge: "bg-emerald-500/10 text-emerald-400",
    auditButton: `${dark.line} ${dark.hover}`,
    auditIcon: "text-amber-400",
    newFile: "bg-white/10 hover:bg-white/20",
  },
};

export function StudioHeader(props: StudioHeaderProps) {
  const { document, zoom, theme } = props;
  const light = theme === "light";
  const tone = HEADER_TONES[theme];
  const { frame, zoomGroup, iconButton, studioBlue, muted } = tone;
  const shownName = document ? visibleFormatControls(document.name) : "";

  return (
    <header
      className={`relative z-30 shrink-0 select-none backdrop-blur ${frame}`}
      style={{
        paddingTop: "env(safe-area-inset-top, 0px)",
        paddingLeft: "max(env(safe-area-inset-left, 0px), 12px)",
        paddingRight: "max(env(safe-area-inset-right, 0px), 12px)",
      }}
    >
      {/* With a document open the row is tight from 768 px to about 1,180 px: the file name gives
          way first (down to nothing), and below 1,280 px the lower-priority texts fold into their
          icons, so that every control stays in the window. */}
      <div className="flex h-14 w-full items-center justify-between gap-3">
        <div className="flex min-w-0 items-center gap-2">
          <img
            src="/apple-touch-icon.png"
            alt="Velmora Studio"
            width={32}
            height={32}
            className="h-8 w-8 shrink-0 rounded-lg"
          />
          <span className="shrink-0 font-sans text-xs font-bold whitespace-nowrap sm:text-sm">
            Velmora <span className={studioBlue}>Studio</span>
          </span>
          <span
            className={`hidden shrink-0 rounded-full px-2 py-0.5 text-[9px] font-semibold whitespace-nowrap sm:text-[10px] ${
              document ? "min-[400px]:max-md:inline xl:inline" : "min-[400px]:inline"
            } ${tone.offlineBadge}`}
          >
            100% OFFLINE
          </span>
          {document && (
            <div className="hidden min-w-0 items-center gap-2 md:flex">
              <span className={`h-5 w-px shrink-0 ${tone.divider}`} />
              <bdi
                className="block max-w-[140px] min-w-0 truncate text-xs font-medium lg:max-w-[200px]"
                title={shownName}
              >
                {shownName}
              </bdi>
              <span className={`shrink-0 font-mono text-[10px] whitespace-nowrap ${muted}`}>
                {formatMegabytes(document.sizeBytes)}
              </span>
            </div>
          )}
        </div>

        {document && (
          <div
            className={`hidden shrink-0 items-center gap-1 rounded-xl px-1 py-1 md:flex ${zoomGroup}`}
          >
            <button
              type="button"
              title="Zoom Out"
              className={`rounded-lg p-1.5 ${iconButton}`}
              onClick={() => props.onZoomChange(Math.max(HEADER_ZOOM_MIN, zoom - HEADER_ZOOM_STEP))}
            >
              <ZoomOut size={16} />
            </button>
            <button
              type="button"
              title="Click to Fit Full Page on Screen"
              className={`min-w-[3.25rem] rounded-lg px-1 py-1 font-mono text-xs ${iconButton}`}
              onClick={props.onFitPage}
            >
              {roundHalfUp(zoom * 100)}%
            </button>
            <button
              type="button"
              title="Zoom In"
              className={`rounded-lg p-1.5 ${iconButton}`}
              onClick={() => props.onZoomChange(Math.min(HEADER_ZOOM_MAX, zoom + HEADER_ZOOM_STEP))}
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
              onClick={props.onFitPage}
            >
              <Maximize2 size={14} />
              <span className="max-lg:sr-only">Fit Page</span>
            </button>
          </div>
        )}

        <div className="flex shrink-0 items-center gap-2">
          <button
            type="button"
            title={light ? "Switch to Dark Mode" : "Switch to Light Mode"}
            className={`rounded-full p-2 ${iconButton}`}
            onClick={props.onToggleTheme}
          >
            {light ? <Moon size={18} /> : <Sun size={18} className="text-amber-400" />}
          </button>
          <div
            title="Files stay on device"
            className={`hidden items-center gap-1.5 rounded-full px-2.5 py-1 text-[11px] font-semibold whitespace-nowrap sm:flex ${
              tone.localBadge
            }`}
          >
            <span className="relative flex h-2 w-2">
              <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-emerald-400 opacity-60" />
              <span className="relative inline-flex h-2 w-2 rounded-full bg-emerald-500" />
            </span>
            <Lock size={12} />
            <span className={document ? "hidden xl:inline" : "hidden md:inline"}>
              Files stay on device
            </span>
          </div>
          <button
            type="button"
            title="Audit settings"
            className={`flex items-center rounded-full border px-2.5 py-1.5 ${tone.auditButton}`}
            onClick={props.onOpenAuditSettings}
          >
            <Sparkles size={16} className={tone.auditIcon} />
          </button>
          {document && (
            <button
              type="button"
              title="Open another file"
              className={`flex items-center gap-1.5 rounded-full px-3 py-1.5 text-xs font-semibold ${
                tone.newFile
              }`}
              onClick={props.onReset}
            >
              <RotateCcw size={14} />
              <span className="max-sm:sr-only md:max-lg:sr-only">New File</span>
            </button>
          )}
        </div>
      </div>
    </header>
  );
}
