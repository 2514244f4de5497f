// What each page of a PDF draws, as far as the file's top-level objects tell: the objects its
// resources, contents and annotations refer to, and theirs in turn, or the resources it
// inherits from the page tree.
import { PdfRef, type PdfValue } from "./pdfSyntax";
import { hasName, referencesIn, type PdfObject } from "./pictureObjects";

/** A page's page-tree links (its parent, a tree's kids) and other pages' it names: not drawn. */
const LINKS = new Set(["Parent", "P", "Kids", "Dest", "Next", "Prev", "First", "Last"]);

/** The objects a value refers to, apart from its page-tree links. */
const references = (value: PdfValue) => referencesIn(value, LINKS);

export const isPage = (value: PdfValue | undefined) => hasName(value, "Type", "Page");
const isPageTree = (value: PdfValue | undefined) => hasName(value, "Type", "Pages");

/** The dictionary entry `key` of a value, where the value is a dictionary. */
const entry = (value: PdfValue | undefined, key: string) =>
  value instanceof Map ? value.get(key) : undefined;

/** The pages in order, from the page tree's root down its kids. */
function pagesInOrder(objects: Map<number, PdfObject>): number[] | null {
  const roots = [...objects].filter(
    ([, object]) => isPageTree(object.value) && !(entry(object.value, "Parent") instanceof PdfRef),
  );
  if (roots.length !== 1) return null;
  const pages: number[] = [];
  const seen = new Set<number>();
  const walk = (number: number) => {
    if (seen.has(number)) return;
    seen.add(number);
    const object = objects.get(number);
    if (object === undefined) return;
    if (isPage(object.value)) pages.push(number);
    else {
      const kids = entry(object.value, "Kids");
      for (const kid of Array.isArray(kids) ? kids : []) {
        if (kid instanceof PdfRef) walk(kid.num);
      }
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
  objects: Map<number, PdfObject>,
  packed: boolean,
): ((pageNumber: number) => ReadonlySet<number>) | null {
  const pages = packed ? null : pagesInOrder(objects);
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
    const values: PdfValue[] = [objects.get(page)!.value];
    // Resources a page does not name are its ancestors'.
    if (!(values[0] instanceof Map && values[0].has("Resources"))) {
      let parent = entry(values[0], "Parent");
      for (let depth = 0; parent instanceof PdfRef && depth < 64; depth++) {
        const ancestor = objects.get(parent.num)?.value;
        const resources = entry(ancestor, "Resources");
        if (resources instanceof PdfRef || resources instanceof Map) {
          values.push(resources);
          break;
        }
        parent = entry(ancestor, "Parent");
      }
    }
    const waiting = values.flatMap(references);
    while (waiting.length > 0) {
      const number = waiting.pop()!;
      if (seen.has(number) || pageSet.has(number)) continue;
      seen.add(number);
      const value = objects.get(number)?.value;
      if (value !== undefined && !isPageTree(value)) waiting.push(...references(value));
    }
    return seen;
  };
}
