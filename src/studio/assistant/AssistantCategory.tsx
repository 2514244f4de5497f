import {
  ChevronDown,
  ChevronRight,
  CreditCard,
  Fingerprint,
  Phone,
  SquareDashed,
  User,
  type LucideIcon,
} from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import type { Finding } from "../../model/findings";
import type { BoxCategory } from "../../model/records";
import { BoxRow, type RowHandlers } from "./AssistantBoxRow";
import type { PanelTone } from "./panelTones";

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

// Rows go in runs whose rendering the browser skips while they are off screen: with thousands of
// boxes, every frame of a drag on the canvas would otherwise walk every row.
const ROWS_PER_CHUNK = 25;

function chunks(findings: readonly Finding[]): Finding[][] {
  const runs: Finding[][] = [];
  for (let i = 0; i < findings.length; i += ROWS_PER_CHUNK)
    runs.push(findings.slice(i, i + ROWS_PER_CHUNK));
  return runs;
}

/** Runs whose rows are made with the list; the rest are made as they come near the view. */
const EAGER_CHUNKS = 2;
/** How near the view (pixels, above and below) a run's rows are made. */
const MAKE_ROWS_WITHIN = "1200px 0px";

/**
 * One run of rows. A long document's list holds thousands of rows, and making all of them at
 * once would hold the studio's first frame for a quarter of a second; a run away from the view
 * stands as an empty block of about its height until it comes near, and keeps its rows after.
 */
function RowRun(props: { eager: boolean; children: () => ReactNode }) {
  const [made, setMade] = useState(props.eager);
  const block = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = block.current;
    if (made || !element) return;
    if (typeof IntersectionObserver !== "function") {
      setMade(true);
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setMade(true);
      },
      // The list scrolls inside the page: the scroll margin widens the list's own clip too,
      // where the browser knows it; elsewhere a run is made as it comes into view.
      { rootMargin: MAKE_ROWS_WITHIN, scrollMargin: MAKE_ROWS_WITHIN } as IntersectionObserverInit,
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [made]);
  return (
    <div ref={block} className="[contain-intrinsic-size:auto_1200px] [content-visibility:auto]">
      {made ? props.children() : null}
    </div>
  );
}

const holds = (finding: Finding, id: string | null) =>
  id !== null && finding.pieces.some((piece) => piece.id === id);

export interface AssistantCategoryProps {
  group: CategoryGroup;
  /** The category's findings, in list order; at least one. */
  members: readonly Finding[];
  isCollapsed: boolean;
  selectedBoxId: string | null;
  hoveredBoxId: string | null;
  tone: PanelTone;
  handlers: RowHandlers;
  onToggleCollapsed: () => void;
  onApproveAll: (category: BoxCategory) => void;
  onDismissAll: (category: BoxCategory) => void;
}

/** One category of the review list: its head with the bulk actions, then its rows. */
export function AssistantCategory(props: AssistantCategoryProps) {
  const { group, members, isCollapsed, selectedBoxId, hoveredBoxId, tone, handlers } = props;
  const { onToggleCollapsed, onApproveAll, onDismissAll } = props;

  const groupActive = members.filter((finding) => finding.lead.active).length;
  const Icon = group.icon;
  return (
    <div data-category={group.key} className={`overflow-hidden rounded-xl border ${tone.category}`}>
      <div
        className={`flex cursor-pointer items-center gap-2 px-3 py-2 ${tone.categoryHead}`}
        onClick={() => onToggleCollapsed()}
      >
        <Icon className={`h-4 w-4 ${group.color}`} />
        <span className="flex-1 truncate text-xs font-bold">{group.label}</span>
        <span className={`rounded-full px-1.5 font-mono text-[10px] ${tone.categoryCount}`}>
          {groupActive}/{members.length}
        </span>
        <div className="flex items-center gap-1" onClick={(event) => event.stopPropagation()}>
          <button
            type="button"
            title="Approve all in category"
            className={`rounded px-1.5 py-0.5 text-[10px] font-semibold hover:bg-emerald-500/10 ${
              tone.approve
            }`}
            onClick={() => onApproveAll(group.key)}
          >
            All ✓
          </button>
          <button
            type="button"
            title="Dismiss all in category"
            className={`rounded px-1.5 py-0.5 text-[10px] font-semibold ${tone.muted} ${
              tone.hover
            }`}
            onClick={() => onDismissAll(group.key)}
          >
            Dismiss
          </button>
          <button
            type="button"
            aria-label={isCollapsed ? "Expand" : "Collapse"}
            className={`rounded p-0.5 ${tone.muted}`}
            onClick={() => onToggleCollapsed()}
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
          <RowRun key={index} eager={index < EAGER_CHUNKS}>
            {() =>
              chunk.map((finding) => (
                <BoxRow
                  key={finding.lead.id}
                  box={finding.lead}
                  isSelected={holds(finding, selectedBoxId)}
                  isHovered={holds(finding, hoveredBoxId)}
                  tone={tone}
                  handlers={handlers}
                />
              ))
            }
          </RowRun>
        ))}
    </div>
  );
}
