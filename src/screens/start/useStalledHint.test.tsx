// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { STALLED_LOAD_MS, useStalledHint } from "./useStalledHint";

function Probe({ busy, line }: { busy: boolean; line: string }) {
  return <p>{useStalledHint(busy, line) ? "stalled" : "moving"}</p>;
}

const shown = (view: ReturnType<typeof render>) => view.container.textContent;
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the stalled-load hint", () => {
  it("shows once the same progress line has stood for the whole wait, not before", () => {
    const view = render(<Probe busy line="Reading page 1" />);
    wait(STALLED_LOAD_MS - 1);
    expect(shown(view)).toBe("moving");
    wait(1);
    expect(shown(view)).toBe("stalled");
  });

  it("goes the moment the line moves, and the wait starts again for the new line", () => {
    const view = render(<Probe busy line="Reading page 1" />);
    wait(STALLED_LOAD_MS);
    view.rerender(<Probe busy line="Reading page 2" />);
    expect(shown(view)).toBe("moving");
    wait(STALLED_LOAD_MS - 1);
    expect(shown(view)).toBe("moving");
    wait(1);
    expect(shown(view)).toBe("stalled");
  });

  it("goes when the load ends and is not left armed for the next one", () => {
    const view = render(<Probe busy line="" />);
    wait(STALLED_LOAD_MS);
    view.rerender(<Probe busy={false} line="" />);
    expect(shown(view)).toBe("moving");
    view.rerender(<Probe busy line="" />);
    expect(shown(view)).toBe("moving");
    wait(STALLED_LOAD_MS);
    expect(shown(view)).toBe("stalled");
  });

  it("never shows while nothing loads", () => {
    const view = render(<Probe busy={false} line="Reading page 1" />);
    wait(STALLED_LOAD_MS * 3);
    expect(shown(view)).toBe("moving");
  });
});
