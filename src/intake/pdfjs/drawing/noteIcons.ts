// The icons of notes and file attachments without an appearance of their own. pdf.js shows
// them only in its HTML layer, as a small picture of the named icon over the annotation's
// rectangle; a burned page has no such layer, so a simple drawing of each icon is painted into
// the raster instead, in the note's colour. Shapes are SVG path data in a 20 by 20 box with
// y downwards, stretched over the icon's rectangle.
import type { Matrix } from "../../text/textPlacement";
import type { Rgb } from "../types";

/**
 * One icon: `body` filled in the note's colour and outlined, or `line` stroked broad in the
 * colour and edged in black; `ink` stroked over it in black.
 */
export type IconShape = ({ body: string; line?: never } | { line: string; body?: never }) & {
  ink?: string;
};

const circle = (cx: number, cy: number, r: number) =>
  `M${cx - r} ${cy} a${r} ${r} 0 1 0 ${2 * r} 0 a${r} ${r} 0 1 0 ${-2 * r} 0 Z`;

/** The icons a text note names, by their lower-case names. */
const NOTE_ICONS = {
  comment: { body: "M3 3 H17 V13 H9 L5 17 V13 H3 Z", ink: "M6 6.5 H14 M6 9.5 H12" },
  note: {
    body: "M4 2 H12 L16 6 V18 H4 Z",
    ink: "M12 2 V6 H16 M6.5 9 H13.5 M6.5 12 H13.5 M6.5 15 H11",
  },
  key: {
    body: `${circle(7.5, 7.5, 5)} M10.5 10 L17.5 17 L16 18.5 L9 11.5 Z`,
    ink: `${circle(6.5, 6.5, 1.5)} M14 13.5 L12.5 15 M16 15.5 L14.5 17`,
  },
  help: {
    body: circle(10, 10, 8),
    ink: "M7.5 7.5 Q7.5 5 10 5 Q12.5 5 12.5 7.5 Q12.5 9 10 10.5 V12 M10 14.5 V15",
  },
  newparagraph: {
    body: "M10 2 L17 11 H3 Z",
    ink: "M4.5 18 V13.5 L8.5 18 V13.5 M11 18 V13.5 H13 Q15 13.5 15 15 Q15 16.5 13 16.5 H11",
  },
  paragraph: { body: "M9 3 H16 V5 H14.5 V18 H12.5 V5 H11.5 V18 H9.5 V11 Q4 11 4 7 Q4 3 9 3 Z" },
  insert: { body: "M2 17 L10 3 L18 17 Z" },
  check: { body: "M2 11 L5 8 L8.5 11.5 L15 4 L18 7 L8.5 17 Z" },
  cross: {
    body: "M5 2 L10 7 L15 2 L18 5 L13 10 L18 15 L15 18 L10 13 L5 18 L2 15 L7 10 L2 5 Z",
  },
  circle: { body: circle(10, 10, 8), ink: circle(10, 10, 4.5) },
  star: {
    body: "M10 1.5 L12.5 7.3 L18.5 7.6 L13.8 11.6 L15.4 17.8 L10 14.3 L4.6 17.8 L6.2 11.6 L1.5 7.6 L7.5 7.3 Z",
  },
} satisfies Record<string, IconShape>;

/** The icons a file attachment names. */
const ATTACHMENT_ICONS = {
  pushpin: { body: "M7 2 H13 V4 L12 5 V9 L15 12 V13 H5 V12 L8 9 V5 L7 4 Z", ink: "M10 13 V19" },
  paperclip: {
    line: "M13 6.5 V14 Q13 17.5 10 17.5 Q7 17.5 7 14 V5 Q7 2.5 9.25 2.5 Q11.5 2.5 11.5 5 V13.5",
  },
  graph: { body: "M3 3 H17 V17 H3 Z", ink: "M5.5 15 V11 M8.5 15 V7 M11.5 15 V9 M14.5 15 V5" },
  tag: { body: "M2 10 L8 4 H18 V16 H8 Z", ink: circle(7.5, 10, 1.2) },
} satisfies Record<string, IconShape>;

export type NoteIconName = keyof typeof NOTE_ICONS | keyof typeof ATTACHMENT_ICONS;

export const ICON_SHAPES: Record<NoteIconName, IconShape> = { ...NOTE_ICONS, ...ATTACHMENT_ICONS };

/**
 * The icon a note names (`attachment` for a file attachment), or null where it names none that
 * can be drawn. Names are read as pdf.js reads them, whatever their case; a name no viewer
 * knows falls back to the kind's usual icon. "NoIcon" is what pdf.js calls a note that came
 * with an appearance of its own, which it would have drawn on the canvas.
 */
export function noteIconOf(name: unknown, attachment: boolean): NoteIconName | null {
  const key = typeof name === "string" ? name.toLowerCase() : "";
  if (attachment) return key in ATTACHMENT_ICONS ? (key as NoteIconName) : "pushpin";
  if (key === "noicon") return null;
  return key in NOTE_ICONS ? (key as NoteIconName) : "note";
}

/** A note's icon to draw, in PDF page space. */
export interface NoteIcon {
  rect: readonly [number, number, number, number];
  icon: NoteIconName;
  color: Rgb;
  /** 0 to 1. */
  opacity: number;
  /** Stays upright on a turned page, hanging from its rectangle's upper-left corner. */
  upright: boolean;
}

/** `outer` after `inner`: the matrix that maps a point by `inner`, then by `outer`. */
function compose(outer: Matrix, inner: Matrix): Matrix {
  const [a, b, c, d, e, f] = outer;
  const [p, q, r, s, t, u] = inner;
  return [
    a * p + c * q,
    b * p + d * q,
    a * r + c * s,
    b * r + d * s,
    a * t + c * u + e,
    b * t + d * u + f,
  ];
}

/**
 * The matrix from the icon's 20 by 20 box to the canvas drawn with the viewport `transform`.
 * The box's upper-left corner is the rectangle's; an upright icon keeps the page's scale but
 * not its turn, as the HTML layer keeps such an icon level on a turned page.
 */
export function iconMatrix(transform: readonly number[], icon: NoteIcon): Matrix {
  const [x1, y1, x2, y2] = icon.rect;
  const stretch: Matrix = [(x2 - x1) / 20, 0, 0, (y2 - y1) / 20, 0, 0];
  const [a, b, c, d, e, f] = transform;
  const page: Matrix = [a, b, c, d, e, f];
  if (!icon.upright) return compose(compose(page, [1, 0, 0, -1, x1, y2]), stretch);
  const scale = Math.hypot(a, b);
  const corner: Matrix = [scale, 0, 0, scale, a * x1 + c * y2 + e, b * x1 + d * y2 + f];
  return compose(corner, stretch);
}

const css = ([r, g, b]: Rgb) => `rgb(${r}, ${g}, ${b})`;

/** Paints the icons onto a page drawn with the viewport `transform`. */
export function drawNoteIcons(
  context: CanvasRenderingContext2D,
  transform: readonly number[],
  icons: readonly NoteIcon[],
): void {
  for (const icon of icons) {
    const shape = ICON_SHAPES[icon.icon];
    context.save();
    context.setTransform(...iconMatrix(transform, icon));
    context.globalAlpha = icon.opacity;
    context.lineJoin = "round";
    context.lineCap = "round";
    context.strokeStyle = "#000000";
    if (shape.body !== undefined) {
      const body = new Path2D(shape.body);
      context.fillStyle = css(icon.color);
      context.fill(body);
      context.lineWidth = 1;
      context.stroke(body);
    } else {
      const line = new Path2D(shape.line);
      context.lineWidth = 4;
      context.stroke(line);
      context.strokeStyle = css(icon.color);
      context.lineWidth = 2.5;
      context.stroke(line);
      context.strokeStyle = "#000000";
    }
    if (shape.ink) {
      context.lineWidth = 1.5;
      context.stroke(new Path2D(shape.ink));
    }
    context.restore();
  }
}
