import { MapPin, MapPinOff, ShieldAlert, Sparkles, X } from "lucide-react";
import { useState, type ReactNode } from "react";
import { groupFindings } from "../model/findings";
import type { BoxCategory, RedactionBox, RedactionStyle } from "../model/records";
import type { RowHandlers } from "./AssistantBoxRow";
import { AssistantCategory, CATEGORY_GROUPS } from "./AssistantCategory";
import { useLatest } from "./hooks";
import { PANEL_TONES } from "./panelTones";
import { THIN_SCROLLBAR, useIsWideWindow } from "./styles";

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

/** The review list: every finding of the document, grouped by category, with its controls. */
export function RedactionAssistantPanel(props: RedactionAssistantPanelProps) {
  const { boxes, theme, isOpenOnMobile = false, isImageDoc = false, stripExifGps = true } = props;
  const tone = PANEL_TONES[theme];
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

  // A value broken across lines is one finding of several boxes: one row, counted once.
  const findings = groupFindings(boxes);
  const total = findings.length;
  const active = findings.filter((finding) => finding.lead.active).length;

  const column = (
    <div
      data-testid="assistant-panel"
      className={`flex h-full flex-col select-none ${tone.panel}`}
      style={{
        paddingTop: "env(safe-area-inset-top, 0px)",
        paddingBottom: "env(safe-area-inset-bottom, 0px)",
      }}
    >
      <div className={`flex items-start justify-between gap-2 border-b px-4 py-3 ${tone.divider}`}>
        <div className="min-w-0">
          <div className="flex items-center gap-2">
            <Sparkles className="h-4 w-4 text-blue-500" />
            <h2 className="text-sm font-bold">Redaction Assistant</h2>
          </div>
          <p className={`mt-0.5 text-[11px] ${tone.muted}`}>
            {active} of {total} suggestions active
          </p>
        </div>
        <div className="flex shrink-0 items-center gap-1.5">
          <span className={`rounded-full px-2 py-0.5 text-[10px] font-semibold ${tone.countBadge}`}>
            {total} found
          </span>
          {props.onCloseMobile && !wide && (
            <button
              type="button"
              title="Close Assistant"
              className={`rounded-lg p-1 ${tone.hover}`}
              onClick={() => props.onCloseMobile?.()}
            >
              <X className="h-4 w-4" />
            </button>
          )}
        </div>
      </div>

      <div className={`flex-1 space-y-3 overflow-y-auto p-3 ${THIN_SCROLLBAR}`}>
        {isImageDoc && props.onToggleStripExifGps && (
          <div className={`rounded-xl border p-3 ${tone.card}`}>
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
            <p className={`mt-2 text-[11px] ${tone.muted}`}>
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
                tone.emptyIcon
              }`}
            >
              <ShieldAlert className={`h-6 w-6 ${tone.muted}`} />
            </span>
            <p className="text-xs font-semibold">No sensitive entities on this document</p>
            <p className={`mt-1 text-[11px] ${tone.muted}`}>
              Use <strong className="text-blue-500">Draw Zone</strong> (press D) to create custom
              redactions anywhere.
            </p>
          </div>
        ) : (
          CATEGORY_GROUPS.map((group) => {
            const members = findings.filter((finding) => finding.lead.category === group.key);
            if (members.length === 0) return null;
            return (
              <AssistantCategory
                key={group.key}
                group={group}
                members={members}
                isCollapsed={!!collapsed[group.key]}
                selectedBoxId={props.selectedBoxId}
                hoveredBoxId={props.hoveredBoxId}
                tone={tone}
                handlers={handlers}
                onToggleCollapsed={() => toggleCategory(group.key)}
                onApproveAll={props.onApproveAll}
                onDismissAll={props.onDismissAll}
              />
            );
          })
        )}
      </div>

      <div
        className={`flex items-center justify-between border-t px-4 py-2 text-[10px] ${
          tone.divider
        } ${tone.muted}`}
      >
        <span>Keyboard: Delete / Esc</span>
        <span className={`font-mono ${tone.localBadge}`}>100% Local</span>
      </div>
    </div>
  );

  if (wide) {
    return <aside className={`h-full w-80 shrink-0 border-r ${tone.divider}`}>{column}</aside>;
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
