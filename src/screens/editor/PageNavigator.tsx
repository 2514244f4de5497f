import { ChevronLeft, ChevronRight } from "lucide-react";
import { PALETTE } from "../../studio/palette";
import type { Theme } from "../../studio/store";
import { themeTones } from "../tones";

export interface PageNavigatorProps {
  currentPage: number;
  totalPages: number;
  theme: Theme;
  /** One page on (1) or back (-1). */
  onStepPage: (step: 1 | -1) => void;
}

const PAGE_NAVIGATOR_TONES = themeTones({
  light: { bar: "border-black/10 bg-white/90" },
  dark: { bar: `${PALETTE.dark.line} bg-[#171a23]/90` },
});

export function PageNavigator({ currentPage, totalPages, theme, onStepPage }: PageNavigatorProps) {
  const tone = PAGE_NAVIGATOR_TONES[theme];
  return (
    <div
      id="page-nav"
      className={`absolute bottom-4 left-1/2 z-20 flex -translate-x-1/2 items-center gap-2 rounded-full border px-2 py-1 backdrop-blur ${
        tone.bar
      }`}
    >
      <button
        id="page-prev"
        type="button"
        aria-label="Previous page"
        title="Previous page (Left Arrow)"
        disabled={currentPage <= 1}
        className="rounded-full p-1.5 disabled:opacity-30"
        onClick={() => onStepPage(-1)}
      >
        <ChevronLeft size={16} />
      </button>
      <span className="text-xs font-semibold tabular-nums">
        {currentPage} / {totalPages}
      </span>
      <button
        id="page-next"
        type="button"
        aria-label="Next page"
        title="Next page (Right Arrow)"
        disabled={currentPage >= totalPages}
        className="rounded-full p-1.5 disabled:opacity-30"
        onClick={() => onStepPage(1)}
      >
        <ChevronRight size={16} />
      </button>
    </div>
  );
}
