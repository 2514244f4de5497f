// The findings of a box list: a box on its own is one finding, and the boxes that share a
// `findingId` (the pieces of a value broken across lines) are one finding together.
import type { RedactionBox } from "./records";

export interface Finding {
  /** The first piece in list order: the finding's row, its label, page and state. */
  lead: RedactionBox;
  /** Every piece in list order, the lead first. */
  pieces: readonly RedactionBox[];
}

/** The findings in list order, each where its first piece stands. */
export function groupFindings(boxes: readonly RedactionBox[]): Finding[] {
  const findings: Finding[] = [];
  const shared = new Map<string, RedactionBox[]>();
  for (const box of boxes) {
    if (box.findingId === undefined) {
      findings.push({ lead: box, pieces: [box] });
      continue;
    }
    const pieces = shared.get(box.findingId);
    if (pieces) {
      pieces.push(box);
      continue;
    }
    const first = [box];
    shared.set(box.findingId, first);
    findings.push({ lead: box, pieces: first });
  }
  return findings;
}

/** The ids of every piece of the finding that box `id` belongs to; empty when no box has it. */
export function findingPieceIds(boxes: readonly RedactionBox[], id: string): ReadonlySet<string> {
  const box = boxes.find((candidate) => candidate.id === id);
  if (!box) return new Set();
  if (box.findingId === undefined) return new Set([id]);
  const findingId = box.findingId;
  return new Set(boxes.filter((other) => other.findingId === findingId).map((other) => other.id));
}
