import { describe, expect, it } from "vitest";
import { handOutLasts, saveFeedback, type SaveFeedback, type SavedKind } from "./saveFeedback";
import type { SaveResult } from "../../foundation/shareSave";

describe("the Save button after a save", () => {
  const cases: [string, SaveResult, SavedKind, string | undefined, SaveFeedback][] = [
    [
      "a download the shell reported, where it went, for five seconds",
      { ok: true, message: "Saved to Downloads as sanitized_a (2).pdf" },
      "pdf",
      "linux",
      { state: "saved", message: "Saved to Downloads as sanitized_a (2).pdf", lastsMs: 5000 },
    ],
    [
      "a reported photo save in the shell's words, not the platform's",
      { ok: true, message: "Saved to Downloads as sanitized_a.png" },
      "image",
      "android",
      { state: "saved", message: "Saved to Downloads as sanitized_a.png", lastsMs: 5000 },
    ],
    [
      "an unreported PDF download: nothing to confirm",
      { ok: true },
      "pdf",
      undefined,
      { state: "idle", message: null, lastsMs: null },
    ],
    [
      "a photo on Android: the Gallery",
      { ok: true },
      "image",
      "android",
      { state: "saved", message: "Saved to Gallery", lastsMs: 2500 },
    ],
    [
      "a photo on iOS: Photos",
      { ok: true },
      "image",
      "ios",
      { state: "saved", message: "Saved to Photos", lastsMs: 2500 },
    ],
    [
      "a photo in a browser: Photos",
      { ok: true },
      "image",
      undefined,
      { state: "saved", message: "Saved to Photos", lastsMs: 2500 },
    ],
    [
      "a failure with the reason, until dismissed",
      { ok: false, reason: "error", message: "Could not save: no room left on the disk" },
      "pdf",
      "linux",
      { state: "error", message: "Could not save: no room left on the disk", lastsMs: null },
    ],
    [
      "a refused permission without words",
      { ok: false, reason: "permission" },
      "image",
      "ios",
      { state: "error", message: "Could not save", lastsMs: null },
    ],
  ];
  it.each(cases)("%s", (_name, outcome, kind, platform, expected) => {
    expect(saveFeedback(outcome, kind, platform)).toEqual(expected);
  });
});

describe("a Share or certificate hand-out's report", () => {
  it.each([
    ["a reported success stays five seconds", { ok: true, message: "Saved" }, { lastsMs: 5000 }],
    ["a reported failure stays", { ok: false, message: "Could not save" }, { lastsMs: null }],
    ["an unreported success shows nothing", { ok: true }, null],
    ["an unreported failure shows nothing", { ok: false }, null],
  ])("%s", (_name, outcome: SaveResult, expected) => {
    expect(handOutLasts(outcome)).toEqual(expected);
  });
});
