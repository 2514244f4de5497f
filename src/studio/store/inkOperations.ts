import type { BoxRect } from "../../model/records";
import { reachesInk } from "../../detection/inkReach";
import type { PdfPage } from "../../intake/types";
import type { StudioState } from "./state";

/** A box grown over ink its edges cut: from the bbox it had to the one its page's pixels give. */
export interface GrownBox {
  id: string;
  from: BoxRect;
  to: BoxRect;
}

const contains = (outer: BoxRect, inner: BoxRect) =>
  outer.x <= inner.x &&
  outer.y <= inner.y &&
  outer.x + outer.w >= inner.x + inner.w &&
  outer.y + outer.h >= inner.y + inner.h;

/**
 * The boxes of `page` grown as its drawn pixels show. Growing is not an edit: no undo step, and
 * a burn stays current, since the burn grows its boxes from the same page before painting them.
 * Only a page of the document as opened counts (a burned page is all ink under its boxes), only
 * while no burn runs (a changed list would make it throw its work away), and only a box still
 * as it was measured, so that nothing moved meanwhile is overwritten. A box never shrinks here.
 */
export function placeGrownBoxes(
  state: StudioState,
  page: PdfPage,
  grown: readonly GrownBox[],
): StudioState {
  if (state.isProcessing || !state.engineDocument?.pages.includes(page)) return state;
  const byId = new Map(grown.map((entry) => [entry.id, entry]));
  let changed = false;
  const boxes = state.boxes.map((box) => {
    const entry = byId.get(box.id);
    if (!entry || entry.from !== box.bbox || box.page !== page.pageNumber) return box;
    if (!reachesInk(box) || !contains(entry.to, entry.from)) return box;
    changed = true;
    return { ...box, bbox: entry.to };
  });
  return changed ? { ...state, boxes } : state;
}
