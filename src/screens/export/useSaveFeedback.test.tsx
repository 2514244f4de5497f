// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SaveResult } from "../../foundation/shareSave";
import { useHandOutReport, useSaveFeedback } from "./useSaveFeedback";

// Each save waits for the test to say how it ended, as the desktop shell's report does.
const pending: ((outcome: SaveResult) => void)[] = [];
vi.mock("../../foundation/shareSave", () => ({
  saveToDevice: () => new Promise<SaveResult>((resolve) => pending.push(resolve)),
}));
vi.mock("../../foundation/nativeBridge", () => ({
  isInShell: () => true,
  getNativeCapabilities: async () => null,
}));

/** Two sanitized results, as two documents (or two burns) hand them to the dialog. */
const first = { name: "first" };
const second = { name: "second" };

let actions: { save: () => Promise<void>; show: (outcome: SaveResult) => void } | null = null;

function Probe({ owner }: { owner: object }) {
  const saving = useSaveFeedback(owner);
  const handOut = useHandOutReport(owner);
  actions = {
    save: () => saving.save(new Blob(["x"]), "sanitized_a.pdf", "pdf"),
    show: handOut.show,
  };
  return (
    <p>
      {saving.feedback.message ?? "Save to Files"} | {handOut.shown?.message ?? "no report"}
    </p>
  );
}

const shown = (view: ReturnType<typeof render>) => view.container.textContent;
const settle = (outcome: SaveResult) =>
  act(async () => {
    pending.shift()!(outcome);
  });
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
  pending.length = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const saved: SaveResult = { ok: true, message: "Saved to Downloads as sanitized_a.pdf" };
const failed: SaveResult = { ok: false, message: "Could not save: the disk is full" };

describe("the export dialog's save feedback across documents", () => {
  it.each([
    ["a confirmation shown for the first document", saved, "before"],
    ["a failure shown for the first document", failed, "before"],
    ["a confirmation that arrives once the second document is shown", saved, "after"],
    ["a failure that arrives once the second document is shown", failed, "after"],
  ] as const)("%s is not shown with the second", async (_name, outcome, settles) => {
    const view = render(<Probe owner={first} />);
    await act(() => void actions!.save());
    expect(shown(view)).toBe("Saving… | no report");
    if (settles === "before") {
      await settle(outcome);
      expect(shown(view)).toBe(`${outcome.message} | no report`);
    }
    view.rerender(<Probe owner={second} />);
    expect(shown(view)).toBe("Save to Files | no report");
    if (settles === "after") await settle(outcome);
    expect(shown(view)).toBe("Save to Files | no report");
    // Nothing the first document left comes back later either.
    wait(10_000);
    expect(shown(view)).toBe("Save to Files | no report");
  });

  it("the second document saves at once, though the first's save never ended", async () => {
    const view = render(<Probe owner={first} />);
    await act(() => void actions!.save());
    view.rerender(<Probe owner={second} />);
    await act(() => void actions!.save());
    expect(shown(view)).toBe("Saving… | no report");
    expect(pending).toHaveLength(2);
    await settle(failed);
    expect(shown(view)).toBe("Saving… | no report");
    await settle(saved);
    expect(shown(view)).toBe(`${saved.message} | no report`);
  });

  it("the first document's confirmation timer does not cut the second's short", async () => {
    const view = render(<Probe owner={first} />);
    await act(() => void actions!.save());
    await settle(saved);
    wait(4000);
    view.rerender(<Probe owner={second} />);
    await act(() => void actions!.save());
    await settle({ ok: true, message: "Saved to Downloads as sanitized_b.pdf" });
    // The first confirmation's five seconds end here; the second's run for four more.
    wait(1500);
    expect(shown(view)).toBe("Saved to Downloads as sanitized_b.pdf | no report");
    wait(3500);
    expect(shown(view)).toBe("Save to Files | no report");
  });

  it("the same result shown again keeps what its dialog said", async () => {
    const view = render(<Probe owner={first} />);
    await act(() => void actions!.save());
    await settle(failed);
    view.rerender(<Probe owner={first} />);
    wait(10_000);
    expect(shown(view)).toBe(`${failed.message} | no report`);
  });

  it("a Share's report that ends once the second document is shown is not shown with it", async () => {
    const view = render(<Probe owner={first} />);
    const showForFirst = actions!.show;
    act(() => showForFirst({ ok: false, message: "Could not save: no room" }));
    expect(shown(view)).toBe("Save to Files | Could not save: no room");
    view.rerender(<Probe owner={second} />);
    expect(shown(view)).toBe("Save to Files | no report");
    act(() => showForFirst({ ok: true, message: "Saved to Downloads as proof.json" }));
    expect(shown(view)).toBe("Save to Files | no report");
  });
});
