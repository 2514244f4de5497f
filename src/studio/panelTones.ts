import { SWATCH_LOOKS } from "./StyleSwatch";

/** The review panel's colours for one theme; every part of the panel draws from the same set. */
export interface PanelTone {
  panel: string;
  muted: string;
  divider: string;
  hover: string;
  card: string;
  countBadge: string;
  emptyIcon: string;
  localBadge: string;
  category: string;
  categoryHead: string;
  categoryCount: string;
  approve: string;
  pageBadge: string;
  rowSelected: string;
  rowHovered: string;
  rowIdle: string;
  swatch: (typeof SWATCH_LOOKS)[keyof typeof SWATCH_LOOKS];
}

// The light rows' 3 px edge reads as strongly as the dark rows' 2 px one.
export const PANEL_TONES: Record<"light" | "dark", PanelTone> = {
  light: {
    panel: "bg-white text-[#1d1d1f]",
    muted: "text-gray-600",
    divider: "border-[#e5e5ea]",
    hover: "hover:bg-black/5",
    card: "border-[#e5e5ea] bg-[#f9f9fb]",
    countBadge: "bg-blue-50 text-blue-600",
    emptyIcon: "bg-[#f5f5f7]",
    localBadge: "text-blue-600",
    category: "border-[#e5e5ea]",
    categoryHead: "bg-[#f9f9fb]",
    categoryCount: "bg-black/5",
    approve: "text-emerald-700",
    pageBadge: "bg-black/5 text-gray-600",
    rowSelected: "bg-blue-50 border-l-[3px] border-blue-600",
    rowHovered: "bg-black/[0.03] border-l-[3px] border-transparent",
    rowIdle: "border-l-[3px] border-transparent",
    swatch: SWATCH_LOOKS.lightList,
  },
  dark: {
    panel: "bg-[#0d0f15] text-white",
    muted: "text-zinc-400",
    divider: "border-white/10",
    hover: "hover:bg-white/10",
    card: "border-white/10 bg-white/5",
    countBadge: "bg-blue-500/15 text-blue-300",
    emptyIcon: "bg-white/5",
    localBadge: "text-cyan-400",
    category: "border-white/10 bg-white/[0.02]",
    categoryHead: "bg-white/5",
    categoryCount: "bg-white/10",
    approve: "text-emerald-400",
    pageBadge: "bg-white/10 text-zinc-400",
    rowSelected: "bg-blue-500/10 border-l-2 border-blue-400",
    rowHovered: "bg-white/5 border-l-2 border-transparent",
    rowIdle: "border-l-2 border-transparent",
    swatch: SWATCH_LOOKS.darkList,
  },
};
