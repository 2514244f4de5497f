// What each page of a PDF draws, as far as the file's top-level objects tell: the objects its
// resources, contents and annotations refer to, and theirs in turn, or the resources it
// inherits from the page tree.
import type { PdfObject, PdfObjects } from "./pictureObjects";

/** The objects a head refers to, apart from its page-tree links (a page's parent, its kids). */
function references(head: string): number[] {
  const links = head.replace(
    /\/(?:Parent|P|Kids|Dest|Next|Prev|First|Last)\s*(\[[^\]]*\]|\d+\s+\d+\s+R)/g,
    "",
  );
  return [...links.matchAll(/(\d+)\s+\d+\s+R\b/g)].map((match) => Number(match[1]));
}

export const isPage = (head: string) => /\/Type\s*\/Page(?![A-Za-z])/.test(head);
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
 * The objects the page numbered `pageNumber` (from 1) reaches, or null for a file whose pages
 * cannot be told apart here: packed into object streams, which are not read, or without one
 * page tree.
 */
export function pageReach(
  objects: PdfObjects,
  packed: boolean,
): ((pageNumber: number) => ReadonlySet<number>) | null {
  const pages = packed ? null : pagesInOrder(objects.byNumber);
  if (!pages || pages.length === 0) return null;
  const pageSet = new Set(pages);
  const reached = new Map<number, Set<number>>();
  return (pageNumber) => {
    const known = reached.get(pageNumber);
    if (known) return known;
    const seen = new Set<number>();
    reached.set(pageNumber, seen);
    const page = pages[pageNumber - 1];
    if (page === undefined) return seen;
    const heads = [objects.byNumber.get(page)!.head];
    // Resources a page does not name are its ancestors'.
    if (!/\/Resources\b/.test(heads[0])) {
      let parent = /\/Parent\s+(\d+)\s+\d+\s+R/.exec(heads[0]);
      for (let depth = 0; parent && depth < 64; depth++) {
        const head = objects.byNumber.get(Number(parent[1]))?.head ?? "";
        const resources = /\/Resources\s*(\d+\s+\d+\s+R|<<)/.exec(head);
        if (resources) {
          heads.push(head.slice(resources.index).replace(/\/Kids\s*\[[^\]]*\]/, ""));
          break;
        }
        parent = /\/Parent\s+(\d+)\s+\d+\s+R/.exec(head);
      }
    }
    const waiting = heads.flatMap(references);
    while (waiting.length > 0) {
      const number = waiting.pop()!;
      if (seen.has(number) || pageSet.has(number)) continue;
      seen.add(number);
      const head = objects.byNumber.get(number)?.head;
      if (head !== undefined && !isPageTree(head)) waiting.push(...references(head));
    }
    return seen;
  };
}
