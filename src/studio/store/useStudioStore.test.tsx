// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { storeServices } from "./fakes.testing";
import { createInitialState, VIEW_FIELDS, type StudioView } from "./state";
import type { StudioStoreHandle } from "./studioStore";
import { PROGRESS_PACE_MS, subscribePacedByFrames, useStudioStore } from "./useStudioStore";

function renderStore(storage = new Map<string, string>()) {
  const services = storeServices({
    storage: {
      getItem: (key: string) => storage.get(key) ?? null,
      setItem: (key: string, value: string) => void storage.set(key, value),
    },
  });
  const hook = renderHook(() => useStudioStore(services), { wrapper: StrictMode });
  return { ...hook, storage };
}

describe("useStudioStore under strict mode", () => {
  it("one edit is one undo step", () => {
    const { result } = renderStore();
    act(() => result.current.addCustomBox(1, { x: 1, y: 1, w: 10, h: 10 }));
    act(() => result.current.addCustomBox(1, { x: 20, y: 1, w: 10, h: 10 }));
    expect(result.current.boxes.map((b) => b.refCode)).toEqual(["CZ-01", "CZ-02"]);
    act(() => result.current.undo());
    expect(result.current.boxes).toHaveLength(1);
    act(() => result.current.undo());
    expect(result.current.boxes).toHaveLength(0);
    expect(result.current.canUndo).toBe(false);
    expect(result.current.canRedo).toBe(true);
  });

  it("writes the theme after the first show and after every change", () => {
    const { result, storage } = renderStore(new Map([["velmora_theme", "Dark"]]));
    expect(result.current.theme).toBe("light");
    expect(storage.get("velmora_theme")).toBe("light");
    act(() => result.current.setTheme("dark"));
    expect(storage.get("velmora_theme")).toBe("dark");
  });

  it("keeps one store and stable operations across renders", () => {
    const { result, rerender } = renderStore();
    const first = result.current.toggleBoxActive;
    act(() => result.current.setZoom(2));
    rerender();
    expect(result.current.zoom).toBe(2);
    expect(result.current.toggleBoxActive).toBe(first);
  });
});

describe("the views' subscription to the store", () => {
  /** A store whose view the test replaces, and animation frames the test runs by hand. */
  function pacedStore() {
    const initial = createInitialState("light");
    let view = Object.fromEntries(
      VIEW_FIELDS.map((key) => [key, initial[key]]),
    ) as unknown as StudioView;
    const listeners = new Set<() => void>();
    const store = {
      getView: () => view,
      subscribe: (listener: () => void) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
    } as unknown as StudioStoreHandle;
    const frames: (() => void)[] = [];
    vi.stubGlobal("requestAnimationFrame", (run: () => void) => frames.push(run));
    vi.stubGlobal("cancelAnimationFrame", (handle: number) => (frames[handle - 1] = () => {}));
    const seen: StudioView[] = [];
    subscribePacedByFrames(store)(() => seen.push(view));
    const change = (fields: Partial<StudioView>) => {
      view = { ...view, ...fields };
      for (const listener of listeners) listener();
    };
    const nextFrame = () => frames.splice(0).forEach((run) => run());
    return { change, nextFrame, seen };
  }

  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("tells of the progress line moving at a frame once the pace has passed, with its latest text", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    const { change, nextFrame, seen } = pacedStore();
    const texts = () => seen.map((view) => view.progressText);
    change({ isProcessing: true, progressText: "start" });
    for (let page = 1; page <= 50; page++) change({ progressText: `page ${page}` });
    nextFrame();
    expect(texts()).toEqual(["start"]);
    vi.advanceTimersByTime(PROGRESS_PACE_MS - 1);
    nextFrame();
    expect(texts()).toEqual(["start"]);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual(["start"]);
    nextFrame();
    expect(texts()).toEqual(["start", "page 50"]);
    // Nothing moved since: nothing more to tell.
    vi.advanceTimersByTime(PROGRESS_PACE_MS);
    nextFrame();
    expect(seen).toHaveLength(2);
    // Long after the last telling, the next move is told at the next frame.
    change({ progressText: "page 51" });
    nextFrame();
    expect(texts()).toEqual(["start", "page 50", "page 51"]);
  });

  it("tells of any other change at once, a waiting progress change with it", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    const { change, nextFrame, seen } = pacedStore();
    change({ isProcessing: true, progressText: "start" });
    change({ progressText: "page 1" });
    change({ isProcessing: false, progressText: "" });
    expect(seen.map((view) => [view.isProcessing, view.progressText])).toEqual([
      [true, "start"],
      [false, ""],
    ]);
    // The wait for the progress change was called off with it.
    vi.advanceTimersByTime(PROGRESS_PACE_MS);
    nextFrame();
    expect(seen).toHaveLength(2);
  });
});
