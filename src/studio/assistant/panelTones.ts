import { SWATCH_LOOKS } from "../StyleSwatch";
import { PALETTE } from "../palette";
import type { Theme } from "../store/types";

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

const { light, dark } = PALETTE;

// The light rows' 3 px edge reads as strongly as the dark rows' 2 px one.
export const PANEL_TONES: Record<Theme, PanelTone> = {
  light: {
    panel: `bg-white ${light.ink}`,
    muted: "text-gray-600",
    divider: light.line,
    hover: light.hover,
    card: `${light.line} bg-[#f9f9fb]`,
    countBadge: `${light.accentWash} text-blue-600`,
    emptyIcon: light.backdrop,
    localBadge: "text-blue-600",
    category: light.line,
    categoryHead: "bg-[#f9f9fb]",
    categoryCount: light.chip,
    approve: light.approve,
    pageBadge: `${light.chip} text-gray-600`,
    rowSelected: "bg-blue-50 border-l-[3px] border-blue-600",
    rowHovered: "bg-black/[0.03] border-l-[3px] border-transparent",
    rowIdle: "border-l-[3px] border-transparent",
    swatch: SWATCH_LOOKS.lightList,
  },
  dark: {
    panel: `bg-[#0d0f15] ${dark.ink}`,
    muted: "text-zinc-400",
    divider: dark.line,
    hover: dark.hover,
    card: `${dark.line} bg-white/5`,
    countBadge: `${dark.accentWash} text-blue-300`,
    emptyIcon: "bg-white/5",
    localBadge: "text-cyan-400",
    category: `${dark.line} bg-white/[0.02]`,
    categoryHead: "bg-white/5",
    categoryCount: dark.chip,
    approve: dark.approve,
    pageBadge: `${dark.chip} text-zinc-400`,
    rowSelected: "bg-blue-500/10 border-l-2 border-blue-400",
    rowHovered: "bg-white/5 border-l-2 border-transparent",
    rowIdle: "border-l-2 border-transparent",
    swatch: SWATCH_LOOKS.darkList,
  },
};
