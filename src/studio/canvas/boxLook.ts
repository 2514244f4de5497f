// How a box previews its style over the page. The burn paints the real thing; this only has to
// read as the same style at a glance.
import type { CSSProperties } from "react";
import { DEFAULT_CUSTOM_COLOR, type RedactionBox } from "../../model/records";
import { unknownStyle } from "../../model/redactionStyles";

export function mosaicGrid(containerWidth: number, containerHeight: number): CSSProperties {
  const cell = Math.max(4, Math.max(containerWidth, containerHeight) / 100);
  const line = "rgba(90,90,90,0.35)";
  return {
    backgroundImage: `linear-gradient(to right, ${line} 1px, transparent 1px), linear-gradient(to bottom, ${line} 1px, transparent 1px)`,
    backgroundSize: `${cell}px ${cell}px`,
  };
}

export function previewLook(
  box: RedactionBox,
  containerWidth: number,
  containerHeight: number,
): { className: string; style: CSSProperties } {
  switch (box.style) {
    case "whiteout":
      return { className: "bg-white border border-dashed border-gray-300", style: {} };
    case "custom":
      return {
        className: "border border-white/20",
        style: { backgroundColor: box.customColor ?? DEFAULT_CUSTOM_COLOR },
      };
    case "blur":
      return {
        className: "backdrop-blur-[12px] bg-white/5 border border-dashed border-white/70",
        style: {},
      };
    case "mosaic":
      return {
        className: "border border-dashed border-white/70",
        style: {
          backdropFilter: "blur(3px) saturate(0.9)",
          WebkitBackdropFilter: "blur(3px) saturate(0.9)",
          backgroundColor: "rgba(150, 150, 150, 0.28)",
          ...mosaicGrid(containerWidth, containerHeight),
        },
      };
    case "blackout":
      return { className: "bg-black", style: {} };
    default:
      return unknownStyle(box.style);
  }
}

/** What a dismissed box keeps of its look: its colour or its grid, faded by the overlay. */
export function dismissedLook(
  box: RedactionBox,
  containerWidth: number,
  containerHeight: number,
): CSSProperties {
  return box.style === "custom"
    ? { backgroundColor: box.customColor ?? DEFAULT_CUSTOM_COLOR }
    : box.style === "mosaic"
      ? mosaicGrid(containerWidth, containerHeight)
      : {};
}
