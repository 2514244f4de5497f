// An item of a page's text content read against the glyphs the page draws (drawnGlyphs.ts): the
// items come in the order they are drawn, so each is looked for from where the last one ended,
// and its characters take the glyphs' own places from there.
import type { Matrix } from "../../text/textPlacement";
import type { DrawnGlyphs } from "./drawnGlyphs";

const isBlank = (text: string) => text.trim().length === 0;

/** The text a glyph stands for in `str` at `i`: its length there, 0 where it does not fit. */
function glyphMatch(str: string, i: number, unicode: string): number {
  if (str.startsWith(unicode, i)) return unicode.length;
  const normal = unicode.normalize("NFKC");
  return normal !== unicode && str.startsWith(normal, i) ? normal.length : 0;
}

/** Reads the items of one page against its drawn glyphs, in order. */
export class DrawnGlyphReader {
  private readonly drawn: DrawnGlyphs;
  private cursor = 0;

  constructor(drawn: DrawnGlyphs) {
    this.drawn = drawn;
  }

  /**
   * Where each character of an item lies along its baseline, two edges each from its origin (as
   * the glyph spans keep them), or null where the item does not start at a drawn glyph or its
   * text does not follow the glyphs from there. A blank that no glyph draws spans its gap.
   */
  edgesOf(str: string, transform: Matrix): number[] | null {
    const start = this.startOf(transform);
    if (start < 0) return null;
    const { texts, origins, advances } = this.drawn;
    const [a, b, , , e, f] = transform;
    const along = Math.hypot(a, b);
    if (!(along > 0)) return null;
    const [ux, uy] = [a / along, b / along];
    const edges = new Array<number>(str.length * 2);
    const gaps: number[] = [];
    let k = start;
    let end = 0;
    for (let i = 0; i < str.length;) {
      if (str[i] === " ") {
        while (k < texts.length && isBlank(texts[k])) k++;
        edges[2 * i] = end;
        gaps.push(i);
        i++;
        continue;
      }
      while (k < texts.length && isBlank(texts[k])) k++;
      if (k >= texts.length) return null;
      const length = glyphMatch(str, i, texts[k]);
      if (length === 0) return null;
      const from = (origins[2 * k] - e) * ux + (origins[2 * k + 1] - f) * uy;
      const to = from + advances[2 * k] * ux + advances[2 * k + 1] * uy;
      for (let c = i; c < i + length; c++) {
        edges[2 * c] = from;
        edges[2 * c + 1] = to;
      }
      end = to;
      i += length;
      k++;
    }
    // A blank reaches to where the next glyph starts.
    for (const i of gaps) {
      let next = i + 1;
      while (next < str.length && str[next] === " ") next++;
      edges[2 * i + 1] = next < str.length ? Math.max(edges[2 * i], edges[2 * next]) : edges[2 * i];
    }
    this.cursor = k;
    return edges;
  }

  /** The first glyph drawn where the item starts: looked for from the last item on, then from the top. */
  private startOf(transform: Matrix): number {
    const { origins } = this.drawn;
    const count = origins.length / 2;
    const size = Math.max(Math.hypot(transform[2], transform[3]), 1);
    const tolerance = 0.02 * size;
    const near = (k: number) =>
      Math.abs(origins[2 * k] - transform[4]) <= tolerance &&
      Math.abs(origins[2 * k + 1] - transform[5]) <= tolerance;
    for (let k = this.cursor; k < count; k++) if (near(k)) return k;
    for (let k = 0; k < Math.min(this.cursor, count); k++) if (near(k)) return k;
    return -1;
  }
}
