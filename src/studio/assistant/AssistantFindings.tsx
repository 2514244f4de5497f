import { ShieldAlert } from "lucide-react";
import { useState } from "react";
import type { Finding } from "../../model/findings";
import type { BoxCategory } from "../../model/records";
import type { UnreadPage } from "../../intake/types";
import { pageList } from "../canvas/unreadNotice";
import type { RowHandlers } from "./AssistantBoxRow";
import { AssistantCategory, CATEGORY_GROUPS } from "./AssistantCategory";
import type { PanelTone } from "./panelTones";

export interface AssistantFindingsProps {
  findings: readonly Finding[];
  selectedBoxId: string | null;
  hoveredBoxId: string | null;
  tone: PanelTone;
  handlers: RowHandlers;
  onApproveAll: (category: BoxCategory) => void;
  onDismissAll: (category: BoxCategory) => void;
  /** The pages whose text could not be read: an empty list says nothing of them. */
  unreadPages?: readonly UnreadPage[];
}

/** The findings by category, each group folding on its header; or, with none, how to add one. */
export function AssistantFindings({ findings, tone, ...props }: AssistantFindingsProps) {
  const [collapsed, setCollapsed] = useState<Partial<Record<BoxCategory, boolean>>>({});
  const toggleCategory = (key: BoxCategory) =>
    setCollapsed((old) => ({ ...old, [key]: !old[key] }));

  if (findings.length === 0)
    return <NoFindings tone={tone} unreadPages={props.unreadPages ?? []} />;
  return CATEGORY_GROUPS.map((group) => {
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
        handlers={props.handlers}
        onToggleCollapsed={() => toggleCategory(group.key)}
        onApproveAll={props.onApproveAll}
        onDismissAll={props.onDismissAll}
      />
    );
  });
}

function NoFindings({
  tone,
  unreadPages,
}: {
  tone: PanelTone;
  unreadPages: readonly UnreadPage[];
}) {
  return (
    <div className="flex flex-col items-center px-4 py-10 text-center">
      <span
        className={`mb-3 flex h-12 w-12 items-center justify-center rounded-full ${tone.emptyIcon}`}
      >
        <ShieldAlert className={`h-6 w-6 ${tone.muted}`} />
      </span>
      {unreadPages.length === 0 ? (
        <p className="text-xs font-semibold">No sensitive entities on this document</p>
      ) : (
        <>
          <p className="text-xs font-semibold">
            No sensitive entities in the text that could be read
          </p>
          <p
            role="note"
            data-testid="unread-pages-panel"
            className="mt-1 text-[11px] font-medium text-amber-600"
          >
            {pageList(unreadPages)}: the text could not be read. Review{" "}
            {unreadPages.length === 1 ? "it" : "them"} by eye.
          </p>
        </>
      )}
      <p className={`mt-1 text-[11px] ${tone.muted}`}>
        Use <strong className="text-blue-500">Draw Zone</strong> (press D) to create custom
        redactions anywhere.
      </p>
    </div>
  );
}
