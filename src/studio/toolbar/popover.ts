export interface ColorPreset {
  label: string;
  hex: string;
}

export const COLOR_PRESETS: readonly ColorPreset[] = [
  { label: "Slate Grey", hex: "#475569" },
  { label: "Deep Navy", hex: "#0f172a" },
  { label: "Corporate Blue", hex: "#1e3a8a" },
  { label: "Dark Red / Warning", hex: "#7f1d1d" },
  { label: "Dark Forest", hex: "#064e3b" },
  { label: "Charcoal", hex: "#18181b" },
];

const POPOVER_WIDTH = 208;
const EDGE_GAP = 12;
const BELOW_BUTTON = 8;

/** Where the colour popover opens under its button, kept 12 px inside the window's sides. */
export function colorPopoverPosition(
  button: { left: number; bottom: number },
  windowWidth: number,
): { top: number; left: number } {
  return {
    top: button.bottom + BELOW_BUTTON,
    left: Math.max(EDGE_GAP, Math.min(button.left, windowWidth - POPOVER_WIDTH - EDGE_GAP)),
  };
}

/**
 * Only a complete, opaque hex colour leaves the text field: a half-typed "#47" or a translucent
 * "#0008" must never become a box's fill.
 */
export function isCompleteOpaqueHex(text: string): boolean {
  return /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i.test(text);
}

/** The value a colour input can show for a colour text (it accepts only "#rrggbb"). */
export function colorInputValue(color: string): string {
  if (/^#[0-9a-f]{6}$/i.test(color)) return color.toLowerCase();
  if (/^#[0-9a-f]{3}$/i.test(color)) {
    return `#${[...color.slice(1)].map((digit) => digit + digit).join("")}`.toLowerCase();
  }
  return "#000000";
}
