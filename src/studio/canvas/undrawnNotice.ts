// How the studio and the result dialog name what a page's drawing left out.
import type { UndrawnPart } from "../../intake/types";

const PART_NAMES: Record<UndrawnPart, string> = {
  shading: "a shaded area",
  image: "a picture",
  font: "text in a font that did not load",
  field: "a form field's value",
  note: "a note's icon",
};

/** The parts in their fixed order, each named once: "a picture and a shaded area". */
export function undrawnNames(parts: readonly UndrawnPart[]): string {
  const names = (Object.keys(PART_NAMES) as UndrawnPart[])
    .filter((part) => parts.includes(part))
    .map((part) => PART_NAMES[part]);
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

/** The notice over a page, or null for a page drawn whole. */
export function undrawnPageNotice(parts: readonly UndrawnPart[] | undefined): string | null {
  if (!parts?.length) return null;
  const names = undrawnNames(parts);
  return `Not drawn here: ${names}. The burned copy differs on this page; compare it with the original before sharing.`;
}
