import { describe, expect, it } from "vitest";
import { PageHandOverTimes, type PageHandOver } from "./pageHandOver";

/** A page handed over, with the way it is expected to go; or a hand-over's time coming in. */
type Step = { next: PageHandOver } | { timed: PageHandOver; ms: number };

describe("the way a page is handed to an encoding worker", () => {
  it.each<[string, Step[]]>([
    [
      "each way once, though neither was timed yet, then a cheap bitmap (Chromium) for the rest",
      [
        { next: "bitmap" },
        { next: "pixels" },
        { timed: "bitmap", ms: 3 },
        { timed: "pixels", ms: 30 },
        { next: "bitmap" },
        { next: "bitmap" },
      ],
    ],
    [
      "a dear bitmap (WebKitGTK): the pixels for the rest",
      [
        { next: "bitmap" },
        { timed: "bitmap", ms: 74 },
        { next: "pixels" },
        { timed: "pixels", ms: 23 },
        { next: "pixels" },
      ],
    ],
    [
      "while only one way has been timed, that one",
      [{ next: "bitmap" }, { next: "pixels" }, { timed: "pixels", ms: 23 }, { next: "pixels" }],
    ],
    [
      "nothing timed after both were tried: the bitmap",
      [{ next: "bitmap" }, { next: "pixels" }, { next: "bitmap" }],
    ],
    [
      "equal times: the bitmap",
      [
        { next: "bitmap" },
        { next: "pixels" },
        { timed: "bitmap", ms: 20 },
        { timed: "pixels", ms: 20 },
        { next: "bitmap" },
      ],
    ],
    [
      "a way's best time counts, so one slow page does not turn the choice",
      [
        { next: "bitmap" },
        { next: "pixels" },
        { timed: "bitmap", ms: 74 },
        { timed: "pixels", ms: 23 },
        { timed: "pixels", ms: 200 },
        { next: "pixels" },
      ],
    ],
  ])("%s", (_, steps) => {
    const times = new PageHandOverTimes();
    steps.forEach((step, index) => {
      if ("timed" in step) times.record(step.timed, step.ms);
      else expect({ index, way: times.next() }).toEqual({ index, way: step.next });
    });
  });
});
