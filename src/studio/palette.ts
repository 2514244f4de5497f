// The colours the two themes give the parts every view shares, each named once, with the look of
// the chosen redaction style's button. A view's tone map names these tokens and adds only what is
// its own, so a change of the ink, a line or a hover is one edit here.

import type { RedactionStyle } from "../model/records";
import type { Theme } from "./store/types";

export interface ThemeTokens {
  /** Text on the application's surfaces. */
  ink: string;
  /** The ground behind the page and around the start screen. */
  backdrop: string;
  /** The lines of the studio's bars and panels. */
  line: string;
  /** A divider drawn as a thin block rather than a border: the line's colour as a ground. */
  hairline: string;
  /** The lines round a dialog, its cards and its fields. */
  rule: string;
  /** A control's wash under the pointer. */
  hover: string;
  /** The ground of a group of buttons set into a bar. */
  tray: string;
  /** The ground of an input field or a digest. */
  field: string;
  /** The quiet ground behind a count or a page number. */
  chip: string;
  /** The ground of a blue badge or button. */
  accentWash: string;
  /** What is approved or went well. */
  approve: string;
  /** What went wrong. */
  alert: string;
  /** A link, and the start screen's badge. */
  link: string;
  /** A clear-all control: red, quietly. */
  danger: string;
  /** How the chosen style's button stands out in the toolbar; the others take the plain tone. */
  chosenStyle: Record<RedactionStyle, string>;
}

export const PALETTE: Record<Theme, ThemeTokens> = {
  light: {
    ink: "text-[#1d1d1f]",
    backdrop: "bg-[#f5f5f7]",
    line: "border-[#e5e5ea]",
    hairline: "bg-[#e5e5ea]",
    rule: "border-gray-200",
    hover: "hover:bg-black/5",
    tray: "bg-[#f5f5f7]",
    field: "bg-white",
    chip: "bg-black/5",
    accentWash: "bg-blue-50",
    approve: "text-emerald-700",
    alert: "text-rose-700",
    link: "text-blue-700",
    danger: "bg-rose-50 text-rose-700",
    chosenStyle: {
      blackout: "bg-zinc-900 text-white",
      whiteout: "bg-white text-zinc-900 shadow-sm ring-1 ring-black/10",
      custom: "bg-indigo-600 text-white",
      blur: "bg-zinc-800 text-white",
      mosaic: "bg-cyan-700 text-white",
    },
  },
  dark: {
    ink: "text-white",
    backdrop: "bg-[#0b0c10]",
    line: "border-white/10",
    hairline: "bg-white/10",
    rule: "border-white/10",
    hover: "hover:bg-white/10",
    tray: "bg-[#181c27]",
    field: "bg-black/30",
    chip: "bg-white/10",
    accentWash: "bg-blue-500/15",
    approve: "text-emerald-400",
    alert: "text-rose-300",
    link: "text-blue-300",
    danger: "bg-rose-500/10 text-rose-400",
    chosenStyle: {
      blackout: "bg-zinc-900 text-white ring-1 ring-white/30",
      whiteout: "bg-white text-zinc-900 shadow-sm ring-1 ring-black/10",
      custom: "bg-indigo-600 text-white",
      blur: "bg-white/20 text-white",
      mosaic: "bg-cyan-700 text-white",
    },
  },
};
