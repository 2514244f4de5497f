// @vitest-environment jsdom
import { render } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { KeyboardShortcuts } from "./keyboard";

it("keeps one window listener that follows the latest properties and leaves on unmount", () => {
  const add = vi.spyOn(window, "addEventListener");
  const first = vi.fn();
  const second = vi.fn();
  const base = { onRemoveSelectedBox: vi.fn(), onDeselect: vi.fn(), onSetTool: vi.fn() };
  const { rerender, unmount } = render(<KeyboardShortcuts {...base} onSetStyle={first} />);
  rerender(<KeyboardShortcuts {...base} onSetStyle={second} />);
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "2" }));
  expect(first).not.toHaveBeenCalled();
  expect(second).toHaveBeenCalledWith("whiteout");
  expect(add.mock.calls.filter(([type]) => type === "keydown")).toHaveLength(1);
  unmount();
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "2" }));
  expect(second).toHaveBeenCalledTimes(1);
});

it("gives the tool back when the window loses focus while Space is held", () => {
  const onSetTool = vi.fn();
  const props = { onRemoveSelectedBox: vi.fn(), onDeselect: vi.fn(), onSetStyle: vi.fn() };
  const { unmount } = render(
    <KeyboardShortcuts {...props} activeTool="select" onSetTool={onSetTool} />,
  );
  window.dispatchEvent(new KeyboardEvent("keydown", { key: " " }));
  window.dispatchEvent(new FocusEvent("blur"));
  window.dispatchEvent(new KeyboardEvent("keyup", { key: " " }));
  expect(onSetTool.mock.calls).toEqual([["pan"], ["select"]]);
  unmount();
});
