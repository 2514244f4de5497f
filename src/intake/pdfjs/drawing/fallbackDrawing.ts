// Widgets and links drawn from their own properties where the page's drawing left them out,
// as pdf.js's HTML layer shows them: the frame inside the annotation's rectangle (a raised or
// pressed-in one in two shades of its colour), a check box's tick, a radio button's dot. Everything is laid out in PDF page space and drawn through the
// page's viewport transform, so a turned page turns its frames with it.
import type { Rgb } from "../types";
import type { FallbackDrawing } from "./annotationPlan";

export type Point = readonly [number, number];

export type Outline =
  | { kind: "box"; x: number; y: number; w: number; h: number }
  | { kind: "circle"; cx: number; cy: number; r: number };

export interface Edge {
  kind: "edge";
  from: Point;
  to: Point;
}

/** One half of a raised or pressed-in border: a band filled, or an arc stroked. */
export type BevelHalf =
  | { kind: "band"; points: readonly Point[]; color: Rgb }
  | { kind: "arc"; cx: number; cy: number; r: number; from: number; to: number; color: Rgb };

export interface FallbackGeometry {
  /** The area the background fills. */
  fill: Outline;
  /** The border's line, its centre half a width inside the rectangle; or the lower edge. */
  stroke: { line: Outline | Edge; width: number } | null;
  /** A beveled or inset border instead: its upper-left half, then its lower-right half. */
  bevel: { halves: readonly [BevelHalf, BevelHalf]; width: number } | null;
  /** The tick's polyline and its line width. */
  tick: { points: readonly Point[]; width: number } | null;
  dot: Outline | null;
}

/** The tick's corners, as shares of the box with y upwards: down to the heel, then up. */
const TICK: readonly Point[] = [
  [0.22, 0.52],
  [0.42, 0.28],
  [0.8, 0.74],
];

/** The lighter shade of a colour (halfway to white) and its darker one (halfway to black). */
export function shadesOf([r, g, b]: Rgb): { lighter: Rgb; darker: Rgb } {
  const lighter = (c: number) => Math.round(c + (255 - c) / 2);
  const darker = (c: number) => Math.round(c / 2);
  return {
    lighter: [lighter(r), lighter(g), lighter(b)],
    darker: [darker(r), darker(g), darker(b)],
  };
}

/**
 * The two halves of a raised ("beveled": lit from the upper left) or pressed-in ("inset") border
 * of `width` inside the rectangle. A box's bands meet on the diagonals through its upper-right
 * and lower-left corners; a circle's arcs meet at 45° and 225°. y grows upwards on the page.
 */
function bevelHalves(
  drawing: FallbackDrawing,
  color: Rgb,
  raised: boolean,
  width: number,
): readonly [BevelHalf, BevelHalf] {
  const { lighter, darker } = shadesOf(color);
  const [upperLeft, lowerRight] = raised ? [lighter, darker] : [darker, lighter];
  const [x1, y1, x2, y2] = drawing.rect;
  if (drawing.shape === "circle") {
    const [cx, cy] = [(x1 + x2) / 2, (y1 + y2) / 2];
    const r = Math.min(x2 - x1, y2 - y1) / 2 - width / 2;
    const arc = (from: number, to: number, arcColor: Rgb): BevelHalf => ({
      kind: "arc",
      cx,
      cy,
      r,
      from,
      to,
      color: arcColor,
    });
    return [
      arc(Math.PI / 4, (5 * Math.PI) / 4, upperLeft),
      arc((5 * Math.PI) / 4, (9 * Math.PI) / 4, lowerRight),
    ];
  }
  const [i1, j1, i2, j2] = [x1 + width, y1 + width, x2 - width, y2 - width];
  return [
    {
      kind: "band",
      points: [
        [x1, y1],
        [x1, y2],
        [x2, y2],
        [i2, j2],
        [i1, j2],
        [i1, j1],
      ],
      color: upperLeft,
    },
    {
      kind: "band",
      points: [
        [x2, y2],
        [x2, y1],
        [x1, y1],
        [i1, j1],
        [i2, j1],
        [i2, j2],
      ],
      color: lowerRight,
    },
  ];
}

export function fallbackGeometry(drawing: FallbackDrawing): FallbackGeometry {
  const [x1, y1, x2, y2] = drawing.rect;
  const [w, h] = [x2 - x1, y2 - y1];
  const side = Math.min(w, h);
  const [cx, cy] = [x1 + w / 2, y1 + h / 2];
  const border = drawing.border;
  const lineWidth = border ? Math.min(border.width, side / 2) : 0;
  const fill: Outline =
    drawing.shape === "circle"
      ? { kind: "circle", cx, cy, r: side / 2 }
      : { kind: "box", x: x1, y: y1, w, h };
  let stroke: FallbackGeometry["stroke"] = null;
  let bevel: FallbackGeometry["bevel"] = null;
  if (border && lineWidth > 0 && (border.style === "beveled" || border.style === "inset")) {
    const halves = bevelHalves(drawing, border.color, border.style === "beveled", lineWidth);
    bevel = { halves, width: lineWidth };
  } else if (border && lineWidth > 0) {
    const inset = lineWidth / 2;
    const line: Outline | Edge =
      border.style === "underline"
        ? { kind: "edge", from: [x1, y1 + inset], to: [x2, y1 + inset] }
        : drawing.shape === "circle"
          ? { kind: "circle", cx, cy, r: side / 2 - inset }
          : { kind: "box", x: x1 + inset, y: y1 + inset, w: w - lineWidth, h: h - lineWidth };
    stroke = { line, width: lineWidth };
  }
  // The mark sits in the square at the centre of the rectangle, as a glyph would.
  const [sx, sy] = [cx - side / 2, cy - side / 2];
  const tick =
    drawing.mark === "tick"
      ? {
          points: TICK.map(([fx, fy]): Point => [sx + fx * side, sy + fy * side]),
          width: side * 0.12,
        }
      : null;
  const dot: Outline | null =
    drawing.mark === "dot" ? { kind: "circle", cx, cy, r: side * 0.25 } : null;
  return { fill, stroke, bevel, tick, dot };
}

const css = ([r, g, b]: readonly number[]) => `rgb(${r}, ${g}, ${b})`;

function trace(context: CanvasRenderingContext2D, outline: Outline) {
  context.beginPath();
  if (outline.kind === "box") context.rect(outline.x, outline.y, outline.w, outline.h);
  else context.arc(outline.cx, outline.cy, Math.max(0, outline.r), 0, 2 * Math.PI);
}

/** Draws the widgets and links onto a page drawn with the viewport `transform`. */
export function drawFallbacks(
  context: CanvasRenderingContext2D,
  transform: readonly number[],
  drawings: readonly FallbackDrawing[],
): void {
  if (drawings.length === 0) return;
  context.save();
  const [a, b, c, d, e, f] = transform;
  context.setTransform(a, b, c, d, e, f);
  for (const drawing of drawings) {
    const shape = fallbackGeometry(drawing);
    if (drawing.fill) {
      context.fillStyle = css(drawing.fill);
      trace(context, shape.fill);
      context.fill();
    }
    if (shape.stroke && drawing.border) {
      context.strokeStyle = css(drawing.border.color);
      context.lineWidth = shape.stroke.width;
      context.setLineDash(drawing.border.dash);
      const { line } = shape.stroke;
      if (line.kind === "edge") {
        context.beginPath();
        context.moveTo(...line.from);
        context.lineTo(...line.to);
      } else {
        trace(context, line);
      }
      context.stroke();
      context.setLineDash([]);
    }
    if (shape.bevel) {
      for (const half of shape.bevel.halves) {
        context.beginPath();
        if (half.kind === "band") {
          half.points.forEach((point, i) =>
            i === 0 ? context.moveTo(...point) : context.lineTo(...point),
          );
          context.closePath();
          context.fillStyle = css(half.color);
          context.fill();
        } else {
          context.arc(half.cx, half.cy, Math.max(0, half.r), half.from, half.to);
          context.strokeStyle = css(half.color);
          context.lineWidth = shape.bevel.width;
          context.stroke();
        }
      }
    }
    if (shape.tick) {
      context.strokeStyle = "#000000";
      context.lineWidth = shape.tick.width;
      context.lineCap = "round";
      context.lineJoin = "round";
      context.beginPath();
      shape.tick.points.forEach((point, i) =>
        i === 0 ? context.moveTo(...point) : context.lineTo(...point),
      );
      context.stroke();
    }
    if (shape.dot) {
      context.fillStyle = "#000000";
      trace(context, shape.dot);
      context.fill();
    }
  }
  context.restore();
}
