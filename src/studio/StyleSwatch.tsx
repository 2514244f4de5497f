import { Droplets, Grid3x3 } from "lucide-react";
import { DEFAULT_CUSTOM_COLOR, type RedactionStyle } from "../model/records";
import { unknownStyle } from "../model/redactionStyles";

/** How each style's small sample is drawn on one surface. */
type SwatchLook = Record<RedactionStyle, string>;

// Each swatch keeps a 3:1 edge against its surface: a white one on the light panel and a black
// one on the dark panel or the box bar would otherwise vanish.
export const SWATCH_LOOKS = {
  toolbar: {
    blackout: "h-3 w-3 rounded-sm border border-white/30 bg-black",
    whiteout: "h-3 w-3 rounded-sm border border-gray-300 bg-white",
    custom: "h-3 w-3 rounded-sm border border-white/30",
    blur: "h-3.5 w-3.5",
    mosaic: "h-3.5 w-3.5",
  },
  boxBar: {
    blackout: "block h-2.5 w-2.5 rounded-[2px] border border-white/30 bg-black",
    whiteout: "block h-2.5 w-2.5 rounded-[2px] border border-gray-400 bg-white",
    custom: "block h-2.5 w-2.5 rounded-[2px] border border-white/20",
    blur: "h-3 w-3",
    mosaic: "h-3 w-3 text-cyan-400",
  },
  lightList: {
    blackout: "block h-3 w-3 rounded-sm bg-black ring-1 ring-black/20",
    whiteout: "block h-3 w-3 rounded-sm border bg-white border-gray-500",
    custom: "block h-3 w-3 rounded-sm",
    blur: "h-3.5 w-3.5",
    mosaic: "h-3.5 w-3.5 text-blue-500",
  },
  darkList: {
    blackout: "block h-3 w-3 rounded-sm bg-black ring-1 ring-white/70",
    whiteout: "block h-3 w-3 rounded-sm border bg-white border-gray-300",
    custom: "block h-3 w-3 rounded-sm",
    blur: "h-3.5 w-3.5",
    mosaic: "h-3.5 w-3.5 text-blue-500",
  },
} satisfies Record<string, SwatchLook>;

export interface StyleSwatchProps {
  style: RedactionStyle;
  /** The fill of the "custom" style; the default colour when absent. */
  customColor?: string;
  look: SwatchLook;
  testId?: string;
}

/** A small sample of a redaction style, as the toolbar, the box bar and the review list show it. */
export function StyleSwatch({ style, customColor, look, testId }: StyleSwatchProps) {
  switch (style) {
    case "blur":
      return <Droplets className={look.blur} />;
    case "mosaic":
      return <Grid3x3 className={look.mosaic} />;
    case "custom":
      return (
        <span
          data-testid={testId}
          className={look.custom}
          style={{ backgroundColor: customColor ?? DEFAULT_CUSTOM_COLOR }}
        />
      );
    case "blackout":
    case "whiteout":
      return <span data-testid={testId} className={look[style]} />;
    default:
      return unknownStyle(style);
  }
}
