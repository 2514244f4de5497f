import { PALETTE } from "../../studio/palette";
import type { Theme } from "../../studio/store";
import { themeTones } from "../tones";

const { light, dark } = PALETTE;

export const HEADER_TONES = themeTones({
  light: {
    frame: `bg-white/95 border-b ${light.line} ${light.ink}`,
    zoomGroup: `${light.tray} border ${light.line}`,
    iconButton: light.hover,
    studioBlue: "text-blue-600",
    muted: "text-[#5f5f66]",
    offlineBadge: `${light.accentWash} text-blue-700`,
    divider: light.hairline,
    fitPage: "text-blue-600",
    localBadge: "bg-emerald-50 text-emerald-800",
    auditButton: `${light.line} ${light.hover}`,
    auditIcon: "text-amber-600",
    newFile: "bg-[#1d1d1f] text-white hover:bg-black",
  },
  dark: {
    frame: `bg-[#0f1117]/95 border-b border-white/5 ${dark.ink}`,
    zoomGroup: `bg-[#171a23] border ${dark.line}`,
    iconButton: dark.hover,
    studioBlue: "text-blue-400",
    muted: "text-white/65",
    offlineBadge: `${dark.accentWash} text-blue-300`,
    divider: dark.hairline,
    fitPage: "text-cyan-400",
    localBadge: "bg-emerald-500/10 text-emerald-400",
    auditButton: `${dark.line} ${dark.hover}`,
    auditIcon: "text-amber-400",
    newFile: "bg-white/10 hover:bg-white/20",
  },
});

export type HeaderTone = (typeof HEADER_TONES)[Theme];
