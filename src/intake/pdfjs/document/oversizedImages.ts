// The pages that draw a picture declaring more pixels than the PDF library decodes. The library
// leaves such a picture out before reading a byte of it and says so only in its worker's console,
// so the page's drawing carries no trace of it; the file's own objects are read here instead:
// the pictures' declared sizes, and which pages reach them through their resources.

const latin1 = new TextDecoder("latin1");

/** Which pages (numbered from 1) draw an oversized picture; "every" where that cannot be told. */
export type OversizedImagePages = ReadonlySet<number> | "every";

interface PdfObject {
  /** The object's text up to its stream data, if it has any. */
  head: string;
}

const NONE: OversizedImagePages = new Set();

/** The file's top-level objects, by number; the last definition of a number wins, as updates do. */
function topLevelObjects(text: string): Map<number, PdfObject> {
  const objects = new Map<number, PdfObject>();
  const start = /(\d+)\s+\d+\s+obj\b/g;
  for (let found = start.exec(text); found; found = start.exec(text)) {
    const from = found.index + found[0].length;
    const stream = text.indexOf("stream", from);
    const end = text.indexOf("endobj", from);
    const stop = end < 0 ? text.length : stream >= 0 && stream < end ? stream : end;
    objects.set(Number(found[1]), { head: text.slice(from, stop) });
    start.lastIndex = stop;
  }
  return objects;
}

function declaredPixels(head: string): number {
  const width = /\/(?:Width|W)\s+(\d+)/.exec(head);
  const height = /\/(?:Height|H)\s+(\d+)/.exec(head);
  return width && height ? Number(width[1]) * Number(height[1]) : 0;
}

/** The objects a head refers to, apart from its page-tree links (a page's parent, its kids). */
function references(head: string): number[] {
  const links = head.replace(
    /\/(?:Parent|P|Kids|Dest|Next|Prev|First|Last)\s*(\[[^\]]*\]|\d+\s+\d+\s+R)/g,
    "",
  );
  return [...links.matchAll(/(\d+)\s+\d+\s+R\b/g)].map((match) => Number(match[1]));
}

const isPage = (head: string) => /\/Type\s*\/Page(?![A-Za-z])/.test(head);
const isPageTree = (head: string) => /\/Type\s*\/Pages\b/.test(head);

/** The pages in order, from the page tree's root down its kids. */
function pagesInOrder(objects: Map<number, PdfObject>): number[] | null {
  const roots = [...objects].filter(
    ([, object]) => isPageTree(object.head) && !/\/Parent\s+\d/.test(object.head),
  );
  if (roots.length !== 1) return null;
  const pages: number[] = [];
  const seen = new Set<number>();
  const walk = (number: number) => {
    if (seen.has(number)) return;
    seen.add(number);
    const head = objects.get(number)?.head;
    if (head === undefined) return;
    if (isPage(head)) pages.push(number);
    else {
      const kids = /\/Kids\s*\[([^\]]*)\]/.exec(head)?.[1] ?? "";
      for (const kid of kids.matchAll(/(\d+)\s+\d+\s+R\b/g)) walk(Number(kid[1]));
    }
  };
  walk(roots[0][0]);
  return pages;
}

/**
 * The pages that reach a picture declaring more than `limit` pixels: through their resources,
 * contents, annotations and the forms those draw, or the resources they inherit. A file whose
 * pages are not top-level objects (packed into object streams) names every page.
 */
export function oversizedImagePages(bytes: Uint8Array, limit: number): OversizedImagePages {
  const text = latin1.decode(bytes);
  if (!/\/Subtype\s*\/Image/.test(text)) return NONE;
  const objects = topLevelObjects(text);
  const oversized = new Set<number>();
  for (const [number, object] of objects) {
    if (/\/Subtype\s*\/Image\b/.test(object.head) && declaredPixels(object.head) > limit) {
      oversized.add(number);
    }
  }
  if (oversized.size === 0) return NONE;
  // Objects packed into object streams are not read here, so no page can be cleared.
  if (/\/Type\s*\/ObjStm\b/.test(text)) return "every";
  const pages = pagesInOrder(objects);
  if (!pages || pages.length === 0) return "every";
  const pageSet = new Set(pages);
  const drawing = new Set<number>();
  pages.forEach((page, index) => {
    const heads = [objects.get(page)!.head];
    // Resources a page does not name are its ancestors'.
    if (!/\/Resources\b/.test(heads[0])) {
      let parent = /\/Parent\s+(\d+)\s+\d+\s+R/.exec(heads[0]);
      for (let depth = 0; parent && depth < 64; depth++) {
        const head = objects.get(Number(parent[1]))?.head ?? "";
        const resources = /\/Resources\s*(\d+\s+\d+\s+R|<<)/.exec(head);
        if (resources) {
          heads.push(head.slice(resources.index).replace(/\/Kids\s*\[[^\]]*\]/, ""));
          break;
        }
        parent = /\/Parent\s+(\d+)\s+\d+\s+R/.exec(head);
      }
    }
    const seen = new Set<number>();
    const waiting = heads.flatMap(references);
    while (waiting.length > 0) {
      const number = waiting.pop()!;
      if (seen.has(number) || pageSet.has(number)) continue;
      seen.add(number);
      if (oversized.has(number)) {
        drawing.add(index + 1);
        break;
      }
      const head = objects.get(number)?.head;
      if (head !== undefined && !isPageTree(head)) waiting.push(...references(head));
    }
  });
  return drawing;
}
