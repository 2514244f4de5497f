// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useLatest, useTimeouts, type Later } from "./hooks";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the latest-value ref", () => {
  it("a handler made at the first render reads the props of the last one", () => {
    let firstRead: (() => string) | null = null;
    function Probe({ label }: { label: string }) {
      const latest = useLatest(label);
      const [read] = useState(() => () => latest.current);
      firstRead ??= read;
      return null;
    }
    const view = render(<Probe label="first" />);
    view.rerender(<Probe label="second" />);
    expect(firstRead!()).toBe("second");
  });
});

describe("cancellable timeouts", () => {
  function mountTimers(): { later: Later; unmount: () => void } {
    let later: Later | null = null;
    function Probe() {
      later = useTimeouts();
      return null;
    }
    const { unmount } = render(<Probe />);
    return { later: later!, unmount };
  }

  it("runs what is due while mounted and nothing after unmounting", () => {
    vi.useFakeTimers();
    const { later, unmount } = mountTimers();
    const early = vi.fn();
    const late = vi.fn();
    later(100, early);
    later(1000, late);
    vi.advanceTimersByTime(200);
    expect(early).toHaveBeenCalledOnce();
    unmount();
    vi.advanceTimersByTime(2000);
    expect(late).not.toHaveBeenCalled();
  });
});
