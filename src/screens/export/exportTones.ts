import { PALETTE } from "../../studio/palette";
import type { Theme } from "../../studio/store";
import { themeTones } from "../tones";

const { light, dark } = PALETTE;

export const EXPORT_TONES = themeTones({
  light: {
    neutral: "bg-gray-100 hover:bg-gray-200 text-gray-900",
    emerald: light.approve,
    dialog: `${light.rule} bg-white text-gray-900 shadow-[0_20px_50px_rgba(0,0,0,0.15)]`,
    hover: light.hover,
    digests: `${light.rule} bg-gray-50`,
    digest: `${light.rule} ${light.field}`,
    divider: light.rule,
  },
  dark: {
    neutral: "bg-white/10 hover:bg-white/15",
    emerald: dark.approve,
    dialog: `border-white/15 bg-[#121520] ${dark.ink}`,
    hover: dark.hover,
    digests: `${dark.rule} bg-black/20`,
    digest: `${dark.rule} ${dark.field}`,
    divider: dark.rule,
  },
});

export type ExportTone = (typeof EXPORT_TONES)[Theme];
