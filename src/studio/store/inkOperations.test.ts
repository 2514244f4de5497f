import { describe, expect, it } from "vitest";
import type { BoxRect, RedactionBox } from "../../model/records";
import { customBox } from "../../model/records.testing";
import type { PdfPage } from "../../intake/types";
import { fakePdf, makeBox } from "./fakes.testing";
import { placeGrownBoxes } from "./inkOperations";
import { createInitialState, type StudioState } from "./state";

const page = (pageNumber: number): PdfPage => ({
  pageNumber,
  width: 612,
  height: 792,
  detectedBoxes: [],
  textItems: [],
  renderPage: () => Promise.reject(new Error("not drawn here")),
});
const source = [page(1), page(2)];
const burnedPage = page(1);

function stateWith(boxes: RedactionBox[], extra: Partial<StudioState> = {}): StudioState {
  const engineDocument = fakePdf("source", [], source);
  return {
    ...createInitialState("light"),
    engineDocument,
    pdfPages: source,
    boxes,
    isBurned: true,
    undoStack: [[]],
    ...extra,
  };
}

const wider = (bbox: BoxRect): BoxRect => ({ ...bbox, w: bbox.w + 1 });

describe("boxes grown over the ink of their page", () => {
  it("take the grown rectangle, keeping id, history and the current burn", () => {
    const box = makeBox("a");
    const other = makeBox("b", { bbox: { x: 50, y: 50, w: 5, h: 2 } });
    const state = stateWith([box, other]);
    const to = wider(box.bbox);
    const next = placeGrownBoxes(state, source[0], [{ id: "a", from: box.bbox, to }]);
    expect(next.boxes).toEqual([{ ...box, bbox: to }, other]);
    expect(next.boxes[1]).toBe(other);
    expect(next.undoStack).toBe(state.undoStack);
    expect(next.redoStack).toBe(state.redoStack);
    expect(next.isBurned).toBe(true);
  });

  const box = makeBox("a");
  it.each<[string, StudioState, PdfPage, { from: BoxRect; to: BoxRect }]>([
    ["from a burned page", stateWith([box]), burnedPage, { from: box.bbox, to: wider(box.bbox) }],
    [
      "while a burn runs",
      stateWith([box], { isProcessing: true }),
      source[0],
      { from: box.bbox, to: wider(box.bbox) },
    ],
    ["from another page", stateWith([box]), source[1], { from: box.bbox, to: wider(box.bbox) }],
    [
      "measured before the box moved",
      stateWith([box]),
      source[0],
      { from: { ...box.bbox }, to: wider(box.bbox) },
    ],
    [
      "that would shrink it",
      stateWith([box]),
      source[0],
      { from: box.bbox, to: { ...box.bbox, w: box.bbox.w - 1 } },
    ],
    [
      "for a drawn zone",
      stateWith([customBox({ id: "a", bbox: box.bbox })]),
      source[0],
      { from: box.bbox, to: wider(box.bbox) },
    ],
  ])("are not taken %s", (_case, state, shown, { from, to }) => {
    expect(placeGrownBoxes(state, shown, [{ id: "a", from, to }])).toBe(state);
  });
});
