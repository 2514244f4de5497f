import {
  ChevronDown,
  ChevronRight,
  CircleCheck,
  CreditCard,
  Droplets,
  Fingerprint,
  Grid3x3,
  MapPin,
  MapPinOff,
  Phone,
  ShieldAlert,
  Sparkles,
  SquareDashed,
  Trash2,
  User,
  X,
  type LucideIcon,
} from "lucide-react";
import { memo, useState, type ReactNode } from "react";
import type { BoxCategory, RedactionBox, RedactionStyle } from "../detection/types";
import { nextStyle } from "./gestures";
import { DEFAULT_CUSTOM_COLOR, THIN_SCROLLBAR, useIsWideWindow } from "./styles";
import { useLatest } from "./hooks";

export interface RedactionAssistantPanelProps {
  boxes: readonly RedactionBox[];
  selectedBoxId: string | null;
  hoveredBoxId: string | null;
  theme: "light" | "dark";
  isOpenOnMobile?: boolean;
  onCloseMobile?: () => void;
  onSelectBox: (id: string) => void;
  onHoverBox: (id: string | null) => void;
  onToggleActive: (id: string) => void;
  onRemoveBox: (id: string) => void;
  onApproveAll: (category: BoxCategory) => void;
  onDismissAll: (category: BoxCategory) => void;
  onUpdateStyle: (id: string, style: RedactionStyle) => void;
  onJumpToPage: (page: number) => void;
  isImageDoc?: boolean;
  stripExifGps?: boolean;
  onToggleStripExifGps?: () => void;
  topSlot?: ReactNode;
}

export interface CategoryGroup {
  key: BoxCategory;
  label: string;
  icon: LucideIcon;
  color: string;
}

export const CATEGORY_GROUPS: readonly CategoryGroup[] = [
  { key: "financial", label: "Financial Data", icon: CreditCard, color: "text-amber-500" },
  { key: "identity", label: "Identity & SSN", icon: Fingerprint, color: "text-rose-500" },
  { key: "contact", label: "Contact Info", icon: Phone, color: "text-blue-500" },
  { key: "faces", label: "Faces & Photos", icon: User, color: "text-purple-500" },
  { key: "custom", label: "Custom Zones", icon: SquareDashed, color: "text-indigo-500" },
];

interface RowHandlers {
  onSelect: (box: RedactionBox) => void;
  onHover: (id: string | null) => void;
  onToggleActive: (id: string) => void;
  onUpdateStyle: (id: string, style: RedactionStyle) => void;
  onRemove: (id: string) => void;
}

// Each swatch keeps a 3:1 edge against the panel: a white one on the light panel and a black
// one on the dark panel would otherwise vanish.
function StyleChipSwatch({ box, light }: { box: RedactionBox; light: boolean }) {
  switch (box.style) {
    case "whiteout":
      return (
        <span
          className={`block h-3 w-3 rounded-sm border bg-white ${
            light ? "border-gray-500" : "border-gray-300"
          }`}
        />
      );
    case "custom":
      return (
        <span
          className="block h-3 w-3 rounded-sm"
          style={{ backgroundColor: box.customColor ?? DEFAULT_CUSTOM_COLOR }}
        />
      );
    case "blur":
      return <Droplets className="h-3.5 w-3.5" />;
    case "mosaic":
      return <Grid3x3 className="h-3.5 w-3.5 text-blue-500" />;
    default:
      return (
        <span
          className={`block h-3 w-3 rounded-sm bg-black ring-1 ${
            light ? "ring-black/20" : "ring-white/70"
          }`}
        />
      );
  }
}

// Rows are memoised with stable handlers so that a drag on the canvas, which replaces one box,
// re-renders one row and not the whole list.
const BoxRow = memo(function BoxRow(props: {
  box: RedactionBox;
  isSelected: boolean;
  isHovered: boolean;
  light: boolean;
  handlers: RowHandlers;
}) {
  const { box, isSelected, isHovered, light, handlers } = props;
  const tint = isSelected
    ? light
      ? "bg-blue-50 border-l-[3px] border-blue-600"
      : "bg-blue-500/10 border-l-2 border-blue-400"
    : isHovered
      ? light
        ? "bg-black/[0.03] border-l-[3px] border-transparent"
        : "bg-white/5 border-l-2 border-transparent"
      : light
        ? "border-l-[3px] border-transparent"
        : "border-l-2 border-transparent";
  return (
    <div
      data-box-row={box.id}
      className={`flex cursor-pointer items-center gap-2 px-3 py-2 ${tint} ${
        box.active ? "" : "opacity-40"
      }`}
      onPointerEnter={() => handlers.onHover(box.id)}
      onPointerLeave={() => handlers.onHover(null)}
      onClick={() => handlers.onSelect(box)}
    >
      <button
        type="button"
        title={box.active ? "Active (Click to disable)" : "Disabled (Click to enable)"}
        className={box.active ? "text-emerald-500" : "text-gray-400"}
        onClick={(event) => {
          event.stopPropagation();
          handlers.onToggleActive(box.id);
        }}
      >
        <CircleCheck className="h-4 w-4" />
      </button>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-1.5">
          <span className="truncate text-xs font-bold">{box.label}</span>
          {box.page ? (
            <span
              className={`shrink-0 rounded px-1 font-mono text-[9px] ${
                light ? "bg-black/5 text-gray-600" : "bg-white/10 text-zinc-400"
              }`}
            >
              P{box.page}
            </span>
          ) : null}
        </div>
        <div
          className={`max-w-[140px] truncate font-mono text-[10px] ${
            light ? "text-gray-600" : "text-zinc-400"
          }`}
        >
          {box.valuePreview}
        </div>
      </div>
      <div
        className="flex shrink-0 items-center gap-1"
        onClick={(event) => event.stopPropagation()}
      >
        <button
          type="button"
          title={`Current style: ${box.style} (Click to toggle)`}
          className={`flex h-6 w-6 items-center justify-center rounded-md ${
            light ? "hover:bg-black/5" : "hover:bg-white/10"
          }`}
          onClick={() => handlers.onUpdateStyle(box.id, nextStyle(box.style))}
        >
          <StyleChipSwatch box={box} light={light} />
        </button>
        <button
          type="button"
          title="Delete this redaction box"
          className="flex h-6 w-6 items-center justify-center rounded-md text-gray-400 hover:bg-rose-500/10 hover:text-rose-500"
          onClick={() => handlers.onRemove(box.id)}
        >
          <Trash2 className="h-3.5 w-3.5" />
        </button>
      </div>
    </div>
  );
});

// Rows go in runs whose rendering the browser skips while they are off screen: with thousands of
// boxes, every frame of a drag on the canvas would otherwise walk every row.
const ROWS_PER_CHUNK = 25;

function chunks(boxes: readonly RedactionBox[]): RedactionBox[][] {
  const runs: RedactionBox[][] = [];
  for (let i = 0; i < boxes.length; i += ROWS_PER_CHUNK)
    runs.push(boxes.slice(i, i + ROWS_PER_CHUNK));
  return runs;
}

/** The review list: every box of the document, grouped by category, with its controls. */
export function RedactionAssistantPanel(props: RedactionAssistantPanelProps) {
  const { boxes, theme, isOpenOnMobile = false, isImageDoc = false, stripExifGps = true } = props;
  const light = theme === "light";
  const wide = useIsWideWindow();
  const [collapsed, setCollapsed] = useState<Partial<Record<BoxCategory, boolean>>>({});
  const toggleCategory = (key: BoxCategory) =>
    setCollapsed((old) => ({ ...old, [key]: !old[key] }));

  const latest = useLatest(props);
  const [handlers] = useState<RowHandlers>(() => ({
    onSelect: (box) => {
      latest.current.onSelectBox(box.id);
      latest.current.onJumpToPage(box.page);
    },
    onHover: (id) => latest.current.onHoverBox(id),
    onToggleActive: (id) => latest.current.onToggleActive(id),
    onUpdateStyle: (id, style) => latest.current.onUpdateStyle(id, style),
    onRemove: (id) => latest.current.onRemoveBox(id),
  }));

  const total = boxes.length;
  const active = boxes.filter((box) => box.active).length;
  const muted = light ? "text-gray-600" : "text-zinc-400";

  const column = (
    <div
      data-testid="assistant-panel"
      className={`flex h-full flex-col select-none ${
        light ? "bg-white text-[#1d1d1f]" : "bg-[#0d0f15] text-white"
      }`}
      style={{
        paddingTop: "env(safe-area-inset-top, 0px)",
        paddingBottom: "env(safe-area-inset-bottom, 0px)",
      }}
    >
      <div
        className={`flex items-start justify-between gap-2 border-b px-4 py-3 ${
          light ? "border-[#e5e5ea]" : "border-white/10"
        }`}
      >
        <div className="min-w-0">
          <div className="flex items-center gap-2">
            <Sparkles className="h-4 w-4 text-blue-500" />
            <h2 className="text-sm font-bold">Redaction Assistant</h2>
          </div>
          <p className={`mt-0.5 text-[11px] ${muted}`}>
            {active} of {total} suggestions active
          </p>
        </div>
        <div className="flex shrink-0 items-center gap-1.5">
          <span
            className={`rounded-full px-2 py-0.5 text-[10px] font-semibold ${
              light ? "bg-blue-50 text-blue-600" : "bg-blue-500/15 text-blue-300"
            }`}
          >
            {total} found
          </span>
          {props.onCloseMobile && !wide && (
            <button
              type="button"
              title="Close Assistant"
              className={`rounded-lg p-1 ${light ? "hover:bg-black/5" : "hover:bg-white/10"}`}
              onClick={() => props.onCloseMobile?.()}
            >
              <X className="h-4 w-4" />
            </button>
          )}
        </div>
      </div>

      <div className={`flex-1 space-y-3 overflow-y-auto p-3 ${THIN_SCROLLBAR}`}>
        {isImageDoc && props.onToggleStripExifGps && (
          <div
            className={`rounded-xl border p-3 ${
              light ? "border-[#e5e5ea] bg-[#f9f9fb]" : "border-white/10 bg-white/5"
            }`}
          >
            <div className="flex items-center gap-2">
              <span
                className={`flex h-7 w-7 items-center justify-center rounded-lg text-white ${
                  stripExifGps ? "bg-purple-600" : "bg-amber-500"
                }`}
              >
                {stripExifGps ? <MapPinOff className="h-4 w-4" /> : <MapPin className="h-4 w-4" />}
              </span>
              <span className="flex-1 text-xs font-bold">EXIF GPS</span>
              <label className="flex items-center gap-1.5 text-[11px] font-semibold">
                <input
                  type="checkbox"
                  checked={stripExifGps}
                  onChange={() => props.onToggleStripExifGps?.()}
                />
                {stripExifGps ? "Purge" : "Keep"}
              </label>
            </div>
            <p className={`mt-2 text-[11px] ${muted}`}>
              {stripExifGps
                ? "Location coordinates and camera info are permanently purged"
                : "Original camera model, timestamps & GPS are preserved in export"}
            </p>
          </div>
        )}

        {props.topSlot}

        {total === 0 ? (
          <div className="flex flex-col items-center px-4 py-10 text-center">
            <span
              className={`mb-3 flex h-12 w-12 items-center justify-center rounded-full ${
                light ? "bg-[#f5f5f7]" : "bg-white/5"
              }`}
            >
              <ShieldAlert className={`h-6 w-6 ${muted}`} />
            </span>
            <p className="text-xs font-semibold">No sensitive entities on this document</p>
            <p className={`mt-1 text-[11px] ${muted}`}>
              Use <strong className="text-blue-500">Draw Zone</strong> (press D) to create custom
              redactions anywhere.
            </p>
          </div>
        ) : (
          CATEGORY_GROUPS.map((group) => {
            const members = boxes.filter((box) => box.category === group.key);
            if (members.length === 0) return null;
            const groupActive = members.filter((box) => box.active).length;
            const isCollapsed = !!collapsed[group.key];
            const Icon = group.icon;
            return (
              <div
                key={group.key}
                data-category={group.key}
                className={`overflow-hidden rounded-xl border ${
                  light ? "border-[#e5e5ea]" : "border-white/10 bg-white/[0.02]"
                }`}
              >
                <div
                  className={`flex cursor-pointer items-center gap-2 px-3 py-2 ${
                    light ? "bg-[#f9f9fb]" : "bg-white/5"
                  }`}
                  onClick={() => toggleCategory(group.key)}
                >
                  <Icon className={`h-4 w-4 ${group.color}`} />
                  <span className="flex-1 truncate text-xs font-bold">{group.label}</span>
                  <span
                    className={`rounded-full px-1.5 font-mono text-[10px] ${
                      light ? "bg-black/5" : "bg-white/10"
                    }`}
                  >
                    {groupActive}/{members.length}
                  </span>
                  <div
                    className="flex items-center gap-1"
                    onClick={(event) => event.stopPropagation()}
                  >
                    <button
                      type="button"
                      title="Approve all in category"
                      className={`rounded px-1.5 py-0.5 text-[10px] font-semibold hover:bg-emerald-500/10 ${
                        light ? "text-emerald-700" : "text-emerald-400"
                      }`}
                      onClick={() => props.onApproveAll(group.key)}
                    >
                      All ✓
                    </button>
                    <button
                      type="button"
                      title="Dismiss all in category"
                      className={`rounded px-1.5 py-0.5 text-[10px] font-semibold ${muted} ${
                        light ? "hover:bg-black/5" : "hover:bg-white/10"
                      }`}
                      onClick={() => props.onDismissAll(group.key)}
                    >
                      Dismiss
                    </button>
                    <button
                      type="button"
                      aria-label={isCollapsed ? "Expand" : "Collapse"}
                      className={`rounded p-0.5 ${muted}`}
                      onClick={() => toggleCategory(group.key)}
                    >
                      {isCollapsed ? (
                        <ChevronRight className="h-3.5 w-3.5" />
                      ) : (
                        <ChevronDown className="h-3.5 w-3.5" />
                      )}
                    </button>
                  </div>
                </div>
                {!isCollapsed &&
                  chunks(members).map((chunk, index) => (
                    <div
                      key={index}
                      className="[contain-intrinsic-size:auto_1200px] [content-visibility:auto]"
                    >
                      {chunk.map((box) => (
                        <BoxRow
                          key={box.id}
                          box={box}
                          isSelected={props.selectedBoxId === box.id}
                          isHovered={props.hoveredBoxId === box.id}
                          light={light}
                          handlers={handlers}
                        />
                      ))}
                    </div>
                  ))}
              </div>
            );
          })
        )}
      </div>

      <div
        className={`flex items-center justify-between border-t px-4 py-2 text-[10px] ${
          light ? "border-[#e5e5ea]" : "border-white/10"
        } ${muted}`}
      >
        <span>Keyboard: Delete / Esc</span>
        <span className={`font-mono ${light ? "text-blue-600" : "text-cyan-400"}`}>100% Local</span>
      </div>
    </div>
  );

  if (wide) {
    return (
      <aside
        className={`h-full w-80 shrink-0 border-r ${light ? "border-[#e5e5ea]" : "border-white/10"}`}
      >
        {column}
      </aside>
    );
  }
  if (!isOpenOnMobile) return null;
  return (
    <div className="fixed inset-0 z-[100]" data-testid="assistant-drawer">
      <div
        className="absolute inset-0 bg-black/50 backdrop-blur-sm"
        onClick={() => props.onCloseMobile?.()}
      />
      <div className="absolute inset-y-0 left-0 w-80 max-w-[85vw] shadow-2xl">{column}</div>
    </div>
  );
}
