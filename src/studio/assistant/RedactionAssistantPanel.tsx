import type { UnreadPage } from "../../intake/types";
import type { ReactNode } from "react";
import { groupFindings } from "../../model/findings";
import type { BoxCategory, RedactionBox, RedactionStyle } from "../../model/records";
import { AssistantFindings } from "./AssistantFindings";
import { AssistantFooter, AssistantHeader } from "./AssistantHeader";
import { ExifGpsCard } from "./ExifGpsCard";
import { PANEL_TONES } from "./panelTones";
import { THIN_SCROLLBAR, useIsWideWindow } from "../styles";
import { useRowHandlers } from "./useRowHandlers";
import type { Theme } from "../store/types";

export interface RedactionAssistantPanelProps {
  boxes: readonly RedactionBox[];
  selectedBoxId: string | null;
  hoveredBoxId: string | null;
  theme: Theme;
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
  /** The document's pages whose text could not be read. */
  unreadPages?: readonly UnreadPage[];
}

/** The review list: every finding of the document, grouped by category, with its controls. */
export function RedactionAssistantPanel(props: RedactionAssistantPanelProps) {
  const { boxes, theme, isOpenOnMobile = false, isImageDoc = false, stripExifGps = true } = props;
  const tone = PANEL_TONES[theme];
  const wide = useIsWideWindow();
  const handlers = useRowHandlers(props);

  // A value broken across lines is one finding of several boxes: one row, counted once.
  const findings = groupFindings(boxes);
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
      <AssistantHeader
        active={active}
        total={findings.length}
        tone={tone}
        onClose={props.onCloseMobile && !wide ? props.onCloseMobile : undefined}
      />
      <div className={`flex-1 space-y-3 overflow-y-auto p-3 ${THIN_SCROLLBAR}`}>
        {isImageDoc && props.onToggleStripExifGps && (
          <ExifGpsCard
            stripExifGps={stripExifGps}
            tone={tone}
            onToggle={props.onToggleStripExifGps}
          />
        )}
        {props.topSlot}
        <AssistantFindings
          findings={findings}
          selectedBoxId={props.selectedBoxId}
          hoveredBoxId={props.hoveredBoxId}
          tone={tone}
          handlers={handlers}
          onApproveAll={props.onApproveAll}
          onDismissAll={props.onDismissAll}
          unreadPages={props.unreadPages}
        />
      </div>
      <AssistantFooter tone={tone} />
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
