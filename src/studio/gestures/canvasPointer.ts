import type { Tool } from "../../model/records";

/** The pointer over the canvas: a crosshair to draw, a hand to pan that closes while it pans. */
export function canvasCursor(tool: Tool, panning: boolean): string {
  switch (tool) {
    case "draw":
      return "cursor-crosshair";
    case "pan":
      return panning ? "cursor-grabbing" : "cursor-grab";
    case "select":
      return "cursor-default";
  }
}

/** What a press on the page itself starts: a zone to draw, or a cleared selection. */
export function pagePressAction(tool: Tool): "draw" | "deselect" | null {
  switch (tool) {
    case "draw":
      return "draw";
    case "select":
      return "deselect";
    case "pan":
      // The viewport round the page starts the pan.
      return null;
  }
}
