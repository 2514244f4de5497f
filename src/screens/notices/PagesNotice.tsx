import type { ReactNode } from "react";

export interface PagesNoticeProps {
  /** The note's test id; its heading's id is made from it. */
  id: string;
  icon: ReactNode;
  title: string;
  intro: string;
  /** One line a page, in page order. */
  lines: readonly { page: number; text: string }[];
}

/** A result-dialog note that lists pages for the user to look at; nothing when none are listed. */
export function PagesNotice({ id, icon, title, intro, lines }: PagesNoticeProps) {
  if (lines.length === 0) return null;
  return (
    <div
      role="note"
      aria-labelledby={`${id}-heading`}
      data-testid={id}
      className="mt-5 rounded-2xl border border-amber-400/60 bg-amber-50 p-4 text-xs text-amber-950"
    >
      <div id={`${id}-heading`} className="flex items-center gap-1.5 font-bold">
        {icon} {title}
      </div>
      <p className="mt-1">{intro}</p>
      <ul className="mt-1.5 list-disc pl-5">
        {lines.map(({ page, text }) => (
          <li key={page}>
            Page {page}: {text}
          </li>
        ))}
      </ul>
    </div>
  );
}
