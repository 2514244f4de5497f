// The values of the form fields that the render draws into the page. A value that its widget
// draws on one line is read as a line of its own size, where the widget draws it, so that a label
// printed beside the field reads with it as with any other cell of its row; its one word is the
// widget's whole rectangle, since whatever the widget draws lies inside it (its appearance is
// clipped there) and a value's box is made from its words.
import { TEXT_BAND } from "../../../model/textBand";
import { placeGlyphs, placeRect, type PageView } from "../../text/textPlacement";
import type { TextItem } from "../../../model/records";

/** The fields of a pdf.js annotation record that tell a field's value and where it is drawn. */
interface RawField {
  fieldType?: string;
  fieldValue?: unknown;
  rect?: number[];
  options?: { exportValue?: unknown; displayValue?: unknown }[];
  /** The size the field's default appearance names; 0 leaves it to the viewer. */
  defaultAppearanceData?: { fontSize?: unknown };
  /**
   * Where the first glyph of the field's own appearance starts, from the widget's lower left.
   * pdf.js tells it only where it draws that appearance; otherwise it lays the value out itself.
   */
  textPosition?: unknown;
  multiLine?: boolean;
  /** A choice shown as one line, not a list of its entries. */
  combo?: boolean;
  rotation?: number;
}

/**
 * pdf.js's size for an automatic one: the widget's height less a point above and below, over its
 * line height in sizes. It also keeps a long value within the widget's width, which takes the
 * font's widths that the record does not carry; another program that drew the appearance chose
 * a size of its own near this one (qpdf 11 points in an 18-point widget, where this gives 11.9).
 * Either way the line only reads the row: the box is the widget's.
 */
const AUTO_PADDING = 1;
const AUTO_LINE_HEIGHT = 1.35;

/** A rectangle on the displayed page, in percent of it. */
type Placed = Pick<TextItem, "leftPct" | "topPct" | "widthPct" | "heightPct">;

/** The texts a field shows: a choice's selected entries by the names they are listed under. */
function shownValues(field: RawField): string[] {
  const values = Array.isArray(field.fieldValue) ? field.fieldValue : [field.fieldValue];
  return values
    .filter((value): value is string => typeof value === "string")
    .map((value) => {
      if (field.fieldType !== "Ch") return value;
      const option = field.options?.find((entry) => entry.exportValue === value);
      return typeof option?.displayValue === "string" ? option.displayValue : value;
    });
}

/** Where a value drawn on one line starts and the size it is drawn at, in page space. */
interface DrawnLine {
  x: number;
  baseline: number;
  size: number;
}

/**
 * The line a field draws its value on, or null where that cannot be told: a value over several
 * lines (pdf.js reads a wrapped one back as the value itself, so its lines are not known), a
 * list box's entries, a turned widget, a record without its appearance's size.
 */
function drawnLine(field: RawField, [x1, y1, , y2]: readonly number[]): DrawnLine | null {
  const oneLine = field.fieldType === "Tx" ? !field.multiLine : field.combo === true;
  if (!oneLine || field.rotation || !field.defaultAppearanceData) return null;
  const height = y2 - y1;
  const named = Number(field.defaultAppearanceData.fontSize);
  const size = named > 0 ? named : (height - 2 * AUTO_PADDING) / AUTO_LINE_HEIGHT;
  if (!(size > 0)) return null;
  const at = field.textPosition;
  if (Array.isArray(at) && at.length === 2 && at.every(Number.isFinite)) {
    return { x: x1 + at[0], baseline: y1 + at[1], size };
  }
  // pdf.js centres the text's height across the widget.
  return {
    x: x1,
    baseline: y1 + (height - TEXT_BAND.lineHeight * size) / 2 + TEXT_BAND.descent * size,
    size,
  };
}

/** The overlap of two rectangles in percent of the page, or null where they do not meet. */
function overlap(a: Placed, b: Placed): Placed | null {
  const left = Math.max(a.leftPct, b.leftPct);
  const top = Math.max(a.topPct, b.topPct);
  const right = Math.min(a.leftPct + a.widthPct, b.leftPct + b.widthPct);
  const bottom = Math.min(a.topPct + a.heightPct, b.topPct + b.heightPct);
  if (!(right > left && bottom > top)) return null;
  return { leftPct: left, topPct: top, widthPct: right - left, heightPct: bottom - top };
}

/** A value placed on the line its widget draws it on, or over the whole widget. */
function valueItem(str: string, field: RawField, rect: number[], view: PageView): TextItem {
  const widget = placeRect([rect[0], rect[1], rect[2], rect[3]], view);
  const line = drawnLine(field, rect);
  if (!line) return { str, ...widget };
  const { size, x, baseline } = line;
  const drawn = placeGlyphs(
    { transform: [size, 0, 0, size, x, baseline], advance: rect[2] - x, length: str.length },
    view,
  );
  const band = overlap(drawn, widget);
  if (!band) return { str, ...widget };
  return {
    str,
    ...band,
    words: [
      {
        start: 0,
        end: str.length,
        x: widget.leftPct,
        y: widget.topPct,
        w: widget.widthPct,
        h: widget.heightPct,
      },
    ],
  };
}

/**
 * Text fields, combo boxes and list boxes with a value, each value placed where its widget
 * draws it. Buttons show no typed text; an empty field adds nothing.
 */
export function formFieldItems(annotations: readonly unknown[], view: PageView): TextItem[] {
  const items: TextItem[] = [];
  for (const field of annotations as RawField[]) {
    if ((field.fieldType !== "Tx" && field.fieldType !== "Ch") || field.rect?.length !== 4) {
      continue;
    }
    for (const value of shownValues(field)) {
      const str = value.trim();
      if (str) items.push(valueItem(str, field, field.rect, view));
    }
  }
  return items;
}
