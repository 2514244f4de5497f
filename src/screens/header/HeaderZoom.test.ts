import { describe, expect, it } from "vitest";
import { steppedZoom } from "./HeaderZoom";

describe("the header's zoom buttons", () => {
  it.each([
    { zoom: 1, direction: 1, next: 1.15 },
    { zoom: 1, direction: -1, next: 0.85 },
    // A step that would leave the range stops at its end, and a press at the end stays there.
    { zoom: 2.4, direction: 1, next: 2.5 },
    { zoom: 2.5, direction: 1, next: 2.5 },
    { zoom: 0.4, direction: -1, next: 0.3 },
    { zoom: 0.3, direction: -1, next: 0.3 },
    // A zoom fitted outside the range comes back into it by the press toward it, not away.
    { zoom: 0.2, direction: 1, next: 0.35 },
    { zoom: 3, direction: -1, next: 2.85 },
  ] as const)("$zoom by $direction gives $next", ({ zoom, direction, next }) => {
    expect(steppedZoom(zoom, direction)).toBeCloseTo(next, 10);
  });
});
