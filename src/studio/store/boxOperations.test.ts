import { describe, expect, it } from "vitest";
import type { RedactionBox } from "../../model/records";
import * as ops from "./boxOperations";
import { HISTORY_LIMIT } from "./history";
import { createInitialState, type StudioState } from "./state";
import { makeBox } from "./fakes.testing";

function stateWith(boxes: RedactionBox[], extra: Partial<StudioState> = {}): StudioState {
  return { ...createInitialState("light"), boxes, isBurned: true, ...extra };
}

const fixedIds: ops.IdSource = { now: () => 1700000000000, random: () => 0.123456789 };

describe("undo history", () => {
  it("keeps 31 steps: after 32 edits, 31 undos reach the list before the second edit", () => {
    let state = stateWith([]);
    const lists: (readonly RedactionBox[])[] = [state.boxes];
    for (let i = 0; i < 32; i++) {
      state = ops.addCustomBox(state, 1, { x: i, y: 0, w: 1, h: 1 }, fixedIds);
      lists.push(state.boxes);
    }
    for (let i = 0; i < HISTORY_LIMIT; i++) state = ops.undo(state);
    expect(state.boxes).toBe(lists[1]);
    expect(state.undoStack).toHaveLength(0);
    const before = state;
    expect(ops.undo(state)).toBe(before);
  });

  it("an edit after an undo empties redo; redo moves exactly one list back", () => {
    let state = ops.toggleBoxActive(stateWith([makeBox("a")]), "a");
    state = ops.undo(state);
    expect(state.redoStack).toHaveLength(1);
    const redone = ops.redo(state);
    expect(redone.boxes[0].active).toBe(false);
    expect(redone.redoStack).toHaveLength(0);
    state = ops.removeBox(state, "a");
    expect(state.redoStack).toHaveLength(0);
  });

  it("undo and redo with empty stacks change nothing, isBurned included", () => {
    const state = stateWith([makeBox("a")]);
    expect(ops.undo(state)).toBe(state);
    expect(ops.redo(state)).toBe(state);
  });

  it("undo and redo replace the list, clear the selection and the burn, keep the hover", () => {
    let state = ops.toggleBoxActive(stateWith([makeBox("a")]), "a");
    state = { ...state, selectedBoxId: "a", hoveredBoxId: "a", isBurned: true };
    const undone = ops.undo(state);
    expect(undone).toMatchObject({ selectedBoxId: null, hoveredBoxId: "a", isBurned: false });
    const redone = ops.redo({ ...undone, selectedBoxId: "a", isBurned: true });
    expect(redone).toMatchObject({ selectedBoxId: null, isBurned: false });
  });

  it("a drawn zone is two steps with the same list (the canvas snapshots on press)", () => {
    const start = stateWith([makeBox("a")]);
    let state = ops.pushHistorySnapshot(start);
    state = ops.addCustomBox(state, 1, { x: 1, y: 1, w: 5, h: 5 }, fixedIds);
    state = ops.undo(state);
    expect(state.boxes).toBe(start.boxes);
    state = ops.undo(state);
    expect(state.boxes).toBe(start.boxes);
  });

  it("a gesture is one step: snapshot on press, rectangle updates push nothing", () => {
    let state = ops.pushHistorySnapshot(stateWith([makeBox("a")]));
    for (let i = 0; i < 5; i++) state = ops.updateBoxBBox(state, "a", { x: i, y: 0, w: 5, h: 5 });
    expect(state.undoStack).toHaveLength(1);
    expect(ops.undo(state).boxes[0].bbox.x).toBe(10);
  });

  it("stored lists are never altered and unchanged boxes are shared", () => {
    const a = makeBox("a");
    const b = makeBox("b");
    const state = ops.toggleBoxActive(stateWith([a, b]), "a");
    expect(state.undoStack[0]).toEqual([a, b]);
    expect(state.undoStack[0][0].active).toBe(true);
    expect(state.boxes[1]).toBe(b);
  });
});

describe("box operations", () => {
  const face = makeBox("f", { category: "faces", type: "face", style: "blur", active: false });
  const ssn = makeBox("s", { customColor: "#111111" });
  const base = () => stateWith([ssn, face], { selectedBoxId: "s", hoveredBoxId: "s" });

  // name, run, snapshot taken, isBurned after, what the result must show
  const table: [
    string,
    (s: StudioState) => StudioState,
    boolean,
    boolean,
    (s: StudioState) => void,
  ][] = [
    [
      "toggleBoxActive",
      (s) => ops.toggleBoxActive(s, "f"),
      true,
      false,
      (s) => expect(s.boxes[1].active).toBe(true),
    ],
    [
      "toggleBoxActive unknown id",
      (s) => ops.toggleBoxActive(s, "zz"),
      true,
      false,
      (s) => expect(s.boxes).toEqual(base().boxes),
    ],
    [
      "removeBox of the selected box",
      (s) => ops.removeBox(s, "s"),
      true,
      false,
      (s) => expect([s.boxes.length, s.selectedBoxId, s.hoveredBoxId]).toEqual([1, null, null]),
    ],
    [
      "removeBox of another box",
      (s) => ops.removeBox(s, "f"),
      true,
      false,
      (s) => expect([s.boxes.length, s.selectedBoxId, s.hoveredBoxId]).toEqual([1, "s", "s"]),
    ],
    [
      "removeBox unknown id",
      (s) => ops.removeBox(s, "zz"),
      true,
      false,
      (s) => expect(s.boxes).toHaveLength(2),
    ],
    [
      "clearAllBoxes",
      (s) => ops.clearAllBoxes(s),
      true,
      false,
      (s) => expect([s.boxes.length, s.selectedBoxId, s.hoveredBoxId]).toEqual([0, null, null]),
    ],
    [
      "approveAllInCategory",
      (s) => ops.approveAllInCategory(s, "faces"),
      true,
      false,
      (s) => expect(s.boxes[1].active).toBe(true),
    ],
    [
      "approveAllInCategory without boxes",
      (s) => ops.approveAllInCategory(s, "contact"),
      true,
      false,
      (s) => expect(s.boxes.map((b) => b.active)).toEqual([true, false]),
    ],
    [
      "dismissAllInCategory",
      (s) => ops.dismissAllInCategory(s, "identity"),
      true,
      false,
      (s) => expect(s.boxes[0].active).toBe(false),
    ],
    [
      "updateBoxBBox",
      (s) => ops.updateBoxBBox(s, "s", { x: 1, y: 2, w: 3, h: 4, rotation: 90 }),
      false,
      false,
      (s) => expect(s.boxes[0].bbox).toEqual({ x: 1, y: 2, w: 3, h: 4, rotation: 90 }),
    ],
    [
      "updateBoxBBox unknown id",
      (s) => ops.updateBoxBBox(s, "zz", { x: 1, y: 2, w: 3, h: 4 }),
      false,
      false,
      (s) => expect(s.boxes).toEqual(base().boxes),
    ],
    [
      "updateBoxStyle with a colour",
      (s) => ops.updateBoxStyle(s, "s", "custom", "#ff0000"),
      true,
      false,
      (s) => expect(s.boxes[0]).toMatchObject({ style: "custom", customColor: "#ff0000" }),
    ],
    [
      "updateBoxStyle keeps the box's own colour",
      (s) => ops.updateBoxStyle(s, "s", "custom", ""),
      true,
      false,
      (s) => expect(s.boxes[0].customColor).toBe("#111111"),
    ],
    [
      "updateBoxStyle falls back to the studio colour",
      (s) => ops.updateBoxStyle(s, "f", "whiteout", null),
      true,
      false,
      (s) => expect(s.boxes[1]).toMatchObject({ style: "whiteout", customColor: "#475569" }),
    ],
    [
      "applyStyleToAll",
      (s) => ops.applyStyleToAll(s, "mosaic"),
      true,
      false,
      (s) =>
        expect([s.activeStyle, s.boxes.map((b) => [b.style, b.customColor])]).toEqual([
          "mosaic",
          [
            ["mosaic", "#111111"],
            ["mosaic", "#475569"],
          ],
        ]),
    ],
    [
      "applyStyleToAll with a colour",
      (s) => ops.applyStyleToAll(s, "custom", "#00ff00"),
      true,
      false,
      (s) =>
        expect([s.customColor, s.boxes.map((b) => b.customColor)]).toEqual([
          "#00ff00",
          ["#00ff00", "#00ff00"],
        ]),
    ],
    [
      "chooseStyle restyles the selected box, which keeps its own colour",
      (s) => ops.chooseStyle(s, "custom"),
      true,
      false,
      (s) =>
        expect([s.activeStyle, s.customColor, s.boxes[0].style, s.boxes[0].customColor]).toEqual([
          "custom",
          "#475569",
          "custom",
          "#111111",
        ]),
    ],
    [
      "chooseStyle gives a selected box without a colour the studio's",
      (s) => ops.chooseStyle({ ...s, selectedBoxId: "f" }, "custom"),
      true,
      false,
      (s) => expect(s.boxes[1]).toMatchObject({ style: "custom", customColor: "#475569" }),
    ],
    [
      "chooseStyle with a colour makes it the studio's and the box's",
      (s) => ops.chooseStyle(s, "custom", "#ff0000"),
      true,
      false,
      (s) =>
        expect([s.customColor, s.boxes[0].customColor, s.boxes[1].customColor]).toEqual([
          "#ff0000",
          "#ff0000",
          undefined,
        ]),
    ],
    [
      "chooseStyle without a selection touches no box and keeps the burn",
      (s) => ops.chooseStyle({ ...s, selectedBoxId: null }, "blur", "#00ff00"),
      false,
      true,
      (s) =>
        expect([s.activeStyle, s.customColor, s.boxes]).toEqual(["blur", "#00ff00", base().boxes]),
    ],
  ];

  it.each(table)("%s", (_name, run, snapshot, burned, check) => {
    const before = base();
    const after = run(before);
    expect(after.undoStack).toHaveLength(snapshot ? 1 : 0);
    if (snapshot) expect(after.undoStack[0]).toBe(before.boxes);
    expect(after.isBurned).toBe(burned);
    check(after);
  });

  it("clearAllBoxes on an empty list records nothing and keeps the burn", () => {
    const state = stateWith([]);
    expect(ops.clearAllBoxes(state)).toBe(state);
  });

  it("addCustomBox numbers custom boxes present, Find & Redact ones included", () => {
    const search = (id: string) => makeBox(id, { category: "custom", type: "search" });
    let state = stateWith([search("r1"), search("r2"), search("r3")]);
    state = ops.addCustomBox(state, 2, { x: 5, y: 6, w: 12.5, h: 3.4 }, fixedIds);
    const zone = state.boxes[3];
    expect(zone).toEqual({
      id: "custom-1700000000000-4fzz",
      refCode: "CZ-04",
      category: "custom",
      type: "custom",
      label: "Custom Redaction #4",
      valuePreview: "Zone [13% × 3%]",
      bbox: { x: 5, y: 6, w: 12.5, h: 3.4 },
      active: true,
      page: 2,
      style: "blackout",
    });
    expect(state).toMatchObject({ selectedBoxId: zone.id, activeTool: "select", isBurned: false });
  });

  it("addCustomBox reuses a number freed by a deletion and carries the custom colour", () => {
    let state = stateWith([], {
      activeStyle: "custom",
      customColor: "#abcdef",
      activeTool: "draw",
    });
    state = ops.addCustomBox(state, 1, { x: 0, y: 0, w: 1, h: 1 }, fixedIds);
    state = ops.addCustomBox(state, 1, { x: 2, y: 0, w: 1, h: 1 }, { ...fixedIds, now: () => 2 });
    state = ops.removeBox(state, state.boxes[0].id);
    state = ops.addCustomBox(state, 1, { x: 4, y: 0, w: 1, h: 1 }, { ...fixedIds, now: () => 3 });
    expect(state.boxes.map((b) => b.refCode)).toEqual(["CZ-02", "CZ-02"]);
    expect(state.boxes[1]).toMatchObject({ style: "custom", customColor: "#abcdef" });
  });

  it("the random part has fewer digits when the fraction has fewer", () => {
    expect(ops.randomSuffix(() => 0.5)).toBe("i");
    expect(ops.randomSuffix(() => 0)).toBe("");
  });

  it("appendBoxes adds nothing and records nothing for an empty list", () => {
    const state = stateWith([makeBox("a")]);
    expect(ops.appendBoxes(state, [])).toBe(state);
    const added = ops.appendBoxes(state, [makeBox("b")]);
    expect([added.boxes.length, added.undoStack.length, added.isBurned]).toEqual([2, 1, false]);
  });
});

describe("the pieces of a value broken across lines", () => {
  // Two pieces of one finding, not next to each other in the list, between boxes of their own.
  const lone = makeBox("a");
  const head = makeBox("p1", { findingId: "p1", bbox: { x: 60, y: 10, w: 20, h: 2 } });
  const other = makeBox("b", { findingId: "q" });
  const tail = makeBox("p2", { findingId: "p1", bbox: { x: 10, y: 13, w: 8, h: 2 } });
  const list = [lone, head, other, tail];
  const base = (extra: Partial<StudioState> = {}) => stateWith(list, extra);
  const fields = (state: StudioState) =>
    state.boxes.map((box) => `${box.id}:${box.active ? "on" : "off"}:${box.style}`);

  it.each([
    ["dismissing the first piece", (s: StudioState) => ops.toggleBoxActive(s, "p1")],
    ["dismissing the second piece", (s: StudioState) => ops.toggleBoxActive(s, "p2")],
  ])("%s dismisses both and nothing else, and approving brings both back", (_case, run) => {
    const dismissed = run(base());
    expect(fields(dismissed)).toEqual([
      "a:on:blackout",
      "p1:off:blackout",
      "b:on:blackout",
      "p2:off:blackout",
    ]);
    expect(fields(run(dismissed))).toEqual(fields(base()));
  });

  it("pieces that disagree come out as the addressed piece is turned", () => {
    const state = stateWith([head, { ...tail, active: false }]);
    expect(fields(ops.toggleBoxActive(state, "p2"))).toEqual(["p1:on:blackout", "p2:on:blackout"]);
  });

  it.each([
    ["the first piece", "p1", "p2"],
    ["the second piece", "p2", "p1"],
  ])("deleting %s deletes both and lets go of the other's selection", (_case, id, partner) => {
    const state = ops.removeBox(base({ selectedBoxId: partner, hoveredBoxId: partner }), id);
    expect(state.boxes.map((box) => box.id)).toEqual(["a", "b"]);
    expect([state.selectedBoxId, state.hoveredBoxId]).toEqual([null, null]);
  });

  it("restyling one piece restyles both", () => {
    const state = ops.updateBoxStyle(base(), "p2", "custom", "#ff0000");
    expect(state.boxes.map((box) => box.customColor)).toEqual([
      undefined,
      "#ff0000",
      undefined,
      "#ff0000",
    ]);
  });

  it("moving one piece moves it alone, and it stays a piece of the finding", () => {
    const moved = ops.updateBoxBBox(base(), "p2", { x: 30, y: 40, w: 8, h: 2 });
    expect(moved.boxes[1].bbox).toEqual(head.bbox);
    expect(moved.boxes[3]).toMatchObject({ bbox: { x: 30, y: 40 }, findingId: "p1" });
    expect(fields(ops.toggleBoxActive(moved, "p1"))[3]).toBe("p2:off:blackout");
  });

  it("undo brings both deleted pieces back at their places in one step; redo takes both", () => {
    const removed = ops.removeBox(base(), "p2");
    const undone = ops.undo(removed);
    expect(undone.boxes).toEqual(list);
    expect(ops.redo(undone).boxes.map((box) => box.id)).toEqual(["a", "b"]);
  });

  it("a box alone with its finding's name is just itself", () => {
    expect(ops.removeBox(base(), "b").boxes.map((box) => box.id)).toEqual(["a", "p1", "p2"]);
  });
});
