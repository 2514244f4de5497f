/**
 * Why the desktop window started the front end again: its page stopped while it handled a file,
 * and the shell named the reason in the address's `ended` parameter. Only these names count; any
 * other value, or more than one, is no notice at all, so an address can never put words of its
 * own on the screen.
 */
export type PageEnd = "memory" | "crashed";

const PAGE_END_PARAMETER = "ended";
const PAGE_ENDS: readonly PageEnd[] = ["memory", "crashed"];

export function pageEndFromQuery(search: string): PageEnd | null {
  const values = new URLSearchParams(search).getAll(PAGE_END_PARAMETER);
  if (values.length !== 1) return null;
  return PAGE_ENDS.find((end) => end === values[0]) ?? null;
}

/**
 * The address without the notice, for the history entry: a return to the start screen later, or
 * a reload, does not tell of the same end again. Every other part of the address stays.
 */
export function addressWithoutPageEnd(href: string): string {
  const url = new URL(href);
  if (!url.searchParams.has(PAGE_END_PARAMETER)) return href;
  url.searchParams.delete(PAGE_END_PARAMETER);
  return url.toString();
}
