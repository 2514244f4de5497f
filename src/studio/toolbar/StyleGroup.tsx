import { ChevronDown } from "lucide-react";
import { useRef, useState, type MouseEvent } from "react";
import type { RedactionStyle } from "../../model/records";
import { REDACTION_STYLES } from "../../model/redactionStyles";
import { ColorPopover } from "./ColorPopover";
import { colorPopoverPosition } from "./popover";
import { PALETTE } from "../palette";
import { SWATCH_LOOKS, StyleSwatch } from "../StyleSwatch";
import type { Theme } from "../store/types";

export interface StyleGroupProps {
  theme: Theme;
  /** The style marked as chosen: the selected box's, else the store's. */
  shownStyle: RedactionStyle;
  /** The colour the Color button shows and the popover starts from. */
  shownColor: string;
  /** The classes every button of the bar shares, and the tones of its tray and plain buttons. */
  buttonClass: string;
  trayClass: string;
  plainClass: string;
  onSetStyle: (style: RedactionStyle, color?: string) => void;
}

/** The toolbar's style buttons, one per style in table order; Color opens the colour popover. */
export function StyleGroup(props: StyleGroupProps) {
  const colorButton = useRef<HTMLButtonElement>(null);
  const [popoverOpen, setPopoverOpen] = useState(false);
  const [popoverAt, setPopoverAt] = useState({ top: 0, left: 0 });
  const tone = (style: RedactionStyle) =>
    style === props.shownStyle ? PALETTE[props.theme].chosenStyle[style] : props.plainClass;

  function toggleColorPopover(event: MouseEvent) {
    event.stopPropagation();
    props.onSetStyle("custom", props.shownColor);
    if (!popoverOpen && colorButton.current) {
      const rect = colorButton.current.getBoundingClientRect();
      setPopoverAt(colorPopoverPosition(rect, window.innerWidth));
    }
    setPopoverOpen(!popoverOpen);
  }

  return (
    <div className={`flex items-center gap-0.5 rounded-xl p-0.5 ${props.trayClass}`}>
      {REDACTION_STYLES.map(({ id, label, title }) =>
        id === "custom" ? (
          <button
            key={id}
            ref={colorButton}
            type="button"
            title={title}
            aria-pressed={props.shownStyle === id}
            aria-expanded={popoverOpen}
            className={`${props.buttonClass} ${tone(id)} ${
              // Above the popover's full-window layer, so that a second press closes it here.
              popoverOpen ? "relative z-[10000]" : ""
            }`}
            onClick={toggleColorPopover}
          >
            <StyleSwatch
              style={id}
              customColor={props.shownColor}
              look={SWATCH_LOOKS.toolbar}
              testId="color-swatch"
            />
            {label}
            <ChevronDown className="h-3 w-3" />
          </button>
        ) : (
          <button
            key={id}
            type="button"
            title={title}
            aria-pressed={props.shownStyle === id}
            className={`${props.buttonClass} ${tone(id)}`}
            onClick={() => props.onSetStyle(id)}
          >
            <StyleSwatch style={id} look={SWATCH_LOOKS.toolbar} />
            {label}
          </button>
        ),
      )}
      {popoverOpen && (
        <ColorPopover
          theme={props.theme}
          top={popoverAt.top}
          left={popoverAt.left}
          shownColor={props.shownColor}
          anchor={colorButton}
          onPick={(color) => props.onSetStyle("custom", color)}
          onClose={() => setPopoverOpen(false)}
        />
      )}
    </div>
  );
}
