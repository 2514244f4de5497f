import { describe, expect, it } from "vitest";
import { findingPieceIds, groupFindings } from "./findings";
import { customBox } from "./records.testing";

const box = (id: string, findingId?: string) =>
  customBox({ id, ...(findingId ? { findingId } : {}) });

describe("findings of a box list", () => {
  const list = [box("a"), box("p1", "p"), box("b"), box("q1", "q"), box("p2", "p"), box("q2", "q")];

  it("are in list order, each where its first piece stands, with its pieces in order", () => {
    expect(
      groupFindings(list).map(({ lead, pieces }) => [lead.id, pieces.map((piece) => piece.id)]),
    ).toEqual([
      ["a", ["a"]],
      ["p1", ["p1", "p2"]],
      ["b", ["b"]],
      ["q1", ["q1", "q2"]],
    ]);
  });

  it.each([
    ["a box on its own", "a", ["a"]],
    ["the first piece", "p1", ["p1", "p2"]],
    ["a later piece", "q2", ["q1", "q2"]],
    ["an unknown id", "zz", []],
  ])("for %s name the finding's pieces", (_case, id, pieces) => {
    expect([...findingPieceIds(list, id)]).toEqual(pieces);
  });
});
