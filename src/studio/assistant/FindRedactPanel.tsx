import { Search, X } from "lucide-react";
import { memo, useEffect, useMemo, useState } from "react";
import type { FindHit } from "../../model/records";
import { useLatest } from "../hooks";
import { PALETTE } from "../palette";
import type { Theme } from "../store/types";

export interface FindRedactPanelProps {
  theme: Theme;
  onSearch: (query: string) => readonly FindHit[];
  onRedactAll: (hits: readonly FindHit[], term: string) => number;
  onJumpToPage: (page: number) => void;
}

/** Typing settles for this long before the document is searched. */
const SEARCH_DEBOUNCE_MS = 220;

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "es"}`;

function countText(matches: number, pages: number): string {
  if (matches === 0) return "No matches";
  return `${plural(matches, "match")} on ${pages} ${pages === 1 ? "page" : "pages"}`;
}

function addedText(count: number): string {
  return count === 0 ? "Already redacted." : `Added ${count}. Review the boxes, then Burn.`;
}

const { light, dark } = PALETTE;

const FIND_TONES: Record<Theme, { muted: string; panel: string; field: string }> = {
  light: {
    muted: "text-gray-500",
    panel: `${light.rule} bg-gray-50`,
    field: `${light.rule} ${light.field}`,
  },
  dark: {
    muted: "text-zinc-400",
    panel: `${dark.rule} bg-white/5`,
    field: `${dark.rule} ${dark.field}`,
  },
};

/**
 * Search the opened PDF's text and turn every occurrence into a box. It re-renders only for a
 * new theme or a new search (a new document): the root rebuilds it on every box edit, and an
 * input re-rendered by React has its attributes written again, which restyles the whole panel.
 */
export const FindRedactPanel = memo(FindRedactPanelView, (before, after) => {
  return before.theme === after.theme && before.onSearch === after.onSearch;
});

function FindRedactPanelView(props: FindRedactPanelProps) {
  const { theme, onSearch } = props;
  const tone = FIND_TONES[theme];
  const latest = useLatest(props);
  const [input, setInput] = useState("");
  const [query, setQuery] = useState("");
  const [added, setAdded] = useState<number | null>(null);

  useEffect(() => {
    const timer = window.setTimeout(() => setQuery(input), SEARCH_DEBOUNCE_MS);
    return () => window.clearTimeout(timer);
  }, [input]);

  const isActive = query.trim().length >= 2;
  const matches = useMemo(() => (isActive ? onSearch(query) : []), [isActive, onSearch, query]);
  const pages = useMemo(
    () => [...new Set(matches.map((hit) => hit.page))].sort((a, b) => a - b),
    [matches],
  );

  function redactAllMatches() {
    if (matches.length === 0) return;
    setAdded(latest.current.onRedactAll(matches, query));
    if (pages.length > 0) latest.current.onJumpToPage(pages[0]);
  }

  const muted = tone.muted;
  return (
    <div id="find-redact" className={`space-y-2 rounded-xl border p-3 ${tone.panel}`}>
      <div className="text-xs font-bold">Find &amp; Redact</div>
      <div className={`flex items-center gap-2 rounded-lg border px-2 py-1.5 ${tone.field}`}>
        <Search className={`h-3.5 w-3.5 shrink-0 ${muted}`} />
        <input
          id="find-redact-input"
          type="search"
          inputMode="search"
          autoCapitalize="off"
          autoCorrect="off"
          spellCheck={false}
          placeholder="Find & redact…"
          className="min-w-0 flex-1 bg-transparent text-base outline-none sm:text-xs [&::-webkit-search-cancel-button]:hidden"
          value={input}
          onChange={(event) => {
            setInput(event.target.value);
            setAdded(null);
          }}
          onKeyDown={(event) => {
            if (event.key === "Enter") event.currentTarget.blur();
          }}
        />
        {input !== "" && (
          <button
            id="find-redact-clear"
            type="button"
            aria-label="Clear search"
            className={muted}
            onClick={() => {
              setInput("");
              setAdded(null);
            }}
          >
            <X className="h-3.5 w-3.5" />
          </button>
        )}
      </div>
      {isActive && (
        <div className="flex items-center justify-between gap-2">
          <span id="find-redact-count" className={`text-[11px] ${muted}`}>
            {countText(matches.length, pages.length)}
          </span>
          {matches.length > 0 && (
            <button
              id="find-redact-all"
              type="button"
              className="rounded-lg bg-black px-2.5 py-1 text-[11px] font-semibold text-white transition-transform active:scale-95"
              onClick={redactAllMatches}
            >
              Redact all
            </button>
          )}
        </div>
      )}
      {added !== null && (
        <p id="find-redact-added" className={`text-[11px] ${muted}`}>
          {addedText(added)}
        </p>
      )}
      {isActive && matches.length === 0 && (
        <p className={`text-[11px] ${muted}`}>Scanned pages have no searchable text.</p>
      )}
    </div>
  );
}
