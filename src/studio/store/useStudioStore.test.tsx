// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { StrictMode } from "react";
import { describe, expect, it } from "vitest";
import { storeServices } from "./fakes.testing";
import { useStudioStore } from "./useStudioStore";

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
