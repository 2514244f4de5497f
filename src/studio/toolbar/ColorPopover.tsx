import { Check } from "lucide-react";
import { useEffect, useRef, useState, type RefObject } from "react";
import { createPortal } from "react-dom";
import { COLOR_PRESETS, colorInputValue, isCompleteOpaqueHex } from "./popover";
import { useLatest } from "../hooks";
import { PALETTE } from "../palette";
import type { Theme } from "../store/types";

export interface ColorPopoverProps {
  theme: Theme;
  top: number;
  left: number;
  /** The colour the toolbar shows: the selected box's, else the store's. */
  shownColor: string;
  /** Called with a preset, a picked colour or a complete typed one. */
  onPick: (color: string) => void;
  onClose: () => void;
  /** The Color button: a press on it toggles the popover itself, so it is not "outside". */
  anchor: RefObject<HTMLElement | null>;
}

const ARM_DELAY_MS = 50;

interface ColorPopoverTone {
  panel: string;
  muted: string;
  hover: string;
  divider: string;
  field: string;
}

const { light, dark } = PALETTE;

const COLOR_POPOVER_TONES: Record<Theme, ColorPopoverTone> = {
  light: {
    panel: `${light.rule} bg-white ${light.ink}`,
    muted: "text-gray-600",
    hover: "hover:bg-gray-100",
    divider: light.rule,
    field: `${light.rule} ${light.field}`,
  },
  dark: {
    panel: `border-white/15 bg-[#1b202e] ${dark.ink}`,
    muted: "text-gray-400",
    hover: dark.hover,
    divider: dark.rule,
    field: `border-white/15 ${dark.field} text-white`,
  },
};

/** The preset palette and picker of the "custom" style, placed in the page body. */
export function ColorPopover(props: ColorPopoverProps) {
  const { theme, top, left, shownColor, onPick, onClose, anchor } = props;
  const tone = COLOR_POPOVER_TONES[theme];
  const panel = useRef<HTMLDivElement>(null);
  const latestClose = useLatest(onClose);

  // The draft lets a colour be typed one character at a time; only a complete opaque hex colour
  // leaves the field, so a half-typed value never becomes a box's fill.
  const [draft, setDraft] = useState(shownColor);
  const [draftFor, setDraftFor] = useState(shownColor);
  if (draftFor !== shownColor) {
    setDraftFor(shownColor);
    setDraft(shownColor);
  }

  useEffect(() => {
    panel.current?.animate?.(
      [
        { opacity: 0, transform: "scale(0.95)" },
        { opacity: 1, transform: "scale(1)" },
      ],
      { duration: 100, easing: "ease-out" },
    );
  }, []);

  useEffect(() => {
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (panel.current?.contains(target) || anchor.current?.contains(target)) return;
      latestClose.current();
    };
    const timer = window.setTimeout(
      () => document.addEventListener("pointerdown", onPointerDown),
      ARM_DELAY_MS,
    );
    return () => {
      window.clearTimeout(timer);
      document.removeEventListener("pointerdown", onPointerDown);
    };
  }, [anchor, latestClose]);

  return createPortal(
    <>
      <div
        data-testid="color-popover-backdrop"
        className="fixed inset-0 z-[9998] bg-black/5"
        onPointerDown={(event) => {
          event.stopPropagation();
          onClose();
        }}
      />
      <div
        ref={panel}
        role="dialog"
        aria-label="Color"
        className={`fixed z-[9999] w-52 rounded-xl border p-2 shadow-2xl ${tone.panel}`}
        style={{ top, left }}
      >
        <div
          className={`px-2 pt-1 pb-2 text-[10px] font-semibold tracking-wider uppercase ${
            tone.muted
          }`}
        >
          Preset Palettes
        </div>
        {COLOR_PRESETS.map((preset) => (
          <button
            key={preset.hex}
            type="button"
            className={`flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left text-xs ${
              tone.hover
            }`}
            onClick={() => {
              onPick(preset.hex);
              onClose();
            }}
          >
            <span
              className="h-4 w-4 shrink-0 rounded border border-black/10"
              style={{ backgroundColor: preset.hex }}
            />
            <span className="flex-1">{preset.label}</span>
            {shownColor === preset.hex && <Check className="h-3.5 w-3.5 text-blue-500" />}
          </button>
        ))}
        <div className={`mt-2 flex items-center gap-2 border-t px-2 pt-2 ${tone.divider}`}>
          <span className={`text-[11px] ${tone.muted}`}>Picker:</span>
          <input
            type="color"
            aria-label="Custom colour"
            className="h-6 w-8 cursor-pointer rounded border-0 bg-transparent p-0"
            value={colorInputValue(shownColor)}
            onChange={(event) => onPick(event.target.value)}
          />
          <input
            type="text"
            aria-label="Colour code"
            spellCheck={false}
            className={`min-w-0 flex-1 rounded border px-1.5 py-0.5 font-mono text-[11px] ${
              tone.field
            }`}
            value={draft}
            onChange={(event) => {
              const text = event.target.value;
              setDraft(text);
              if (isCompleteOpaqueHex(text)) onPick(text);
            }}
            onBlur={() => setDraft(shownColor)}
          />
        </div>
      </div>
    </>,
    document.body,
  );
}
