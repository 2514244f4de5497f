import { describe, expect, it, vi } from "vitest";
import {
  handleShortcutKey,
  releaseHeldTool,
  type HeldTool,
  type KeyboardShortcutsProps,
} from "./keyboard";

function setup(selectedBoxId: string | null = null, pages = true) {
  const props = {
    selectedBoxId,
    onRemoveSelectedBox: vi.fn(),
    onDeselect: vi.fn(),
    onSetTool: vi.fn(),
    onSetStyle: vi.fn(),
    onUndo: vi.fn(),
    onRedo: vi.fn(),
    onNextPage: pages ? vi.fn() : undefined,
    onPrevPage: pages ? vi.fn() : undefined,
  } satisfies KeyboardShortcutsProps;
  return props;
}

type Mods = { ctrl?: boolean; meta?: boolean; shift?: boolean; alt?: boolean };

function press(
  props: KeyboardShortcutsProps,
  key: string,
  mods: Mods = {},
  tagName = "DIV",
  held?: HeldTool,
  repeat = false,
) {
  const event = {
    repeat,
    key,
    ctrlKey: !!mods.ctrl,
    metaKey: !!mods.meta,
    shiftKey: !!mods.shift,
    altKey: !!mods.alt,
    target: { tagName } as unknown as EventTarget,
    preventDefault: vi.fn(),
  };
  handleShortcutKey(event, props, held);
  return event.preventDefault.mock.calls.length > 0;
}

type Callback = Exclude<keyof ReturnType<typeof setup>, "selectedBoxId">;

describe("studio keys", () => {
  it.each<[string, Mods, string | null, Callback | null, unknown[], boolean]>([
    ["z", { ctrl: true }, null, "onUndo", [], true],
    ["Z", { meta: true, shift: true }, null, "onRedo", [], true],
    ["y", { ctrl: true }, null, "onRedo", [], true],
    ["Y", { ctrl: true, shift: true }, null, "onRedo", [], true],
    ["z", {}, null, null, [], false],
    ["Delete", {}, "b1", "onRemoveSelectedBox", ["b1"], true],
    ["Backspace", {}, "b1", "onRemoveSelectedBox", ["b1"], true],
    ["Backspace", {}, null, null, [], false],
    ["Escape", {}, "b1", "onDeselect", [], false],
    ["1", {}, null, "onSetStyle", ["blackout"], false],
    ["2", { alt: true }, null, "onSetStyle", ["whiteout"], false],
    ["3", {}, "b1", "onSetStyle", ["custom"], false],
    ["4", { ctrl: true }, null, "onSetStyle", ["blur"], false],
    ["5", {}, null, null, [], false],
    ["!", { shift: true }, null, null, [], false],
    ["d", {}, null, "onSetTool", ["draw"], false],
    ["D", { shift: true }, null, "onSetTool", ["draw"], false],
    ["d", { ctrl: true }, null, "onSetTool", ["draw"], false],
    ["v", {}, null, "onSetTool", ["select"], false],
    ["S", { ctrl: true }, null, "onSetTool", ["select"], false],
    ["ArrowRight", {}, null, "onNextPage", [], false],
    ["ArrowLeft", {}, null, "onPrevPage", [], false],
  ])("%s %o with selection %s calls %s", (key, mods, selected, callback, args, prevented) => {
    const props = setup(selected);
    expect(press(props, key, mods)).toBe(prevented);
    const called = (Object.keys(props) as (keyof typeof props)[]).filter(
      (name) =>
        name !== "selectedBoxId" && (props[name] as ReturnType<typeof vi.fn>)?.mock.calls.length,
    );
    expect(called).toEqual(callback ? [callback] : []);
    if (callback) expect(props[callback]).toHaveBeenCalledWith(...args);
  });

  it.each(["INPUT", "input", "TEXTAREA"])("ignores every key typed into %s", (tagName) => {
    const props = setup("b1");
    for (const key of ["1", "d", "Backspace", "Delete", "Escape", "z"]) {
      expect(press(props, key, key === "z" ? { ctrl: true } : {}, tagName)).toBe(false);
    }
    expect(props.onRemoveSelectedBox).not.toHaveBeenCalled();
    expect(props.onSetStyle).not.toHaveBeenCalled();
    expect(props.onSetTool).not.toHaveBeenCalled();
    expect(props.onUndo).not.toHaveBeenCalled();
  });

  it("leaves arrows and a missing undo alone without a document", () => {
    const props = { ...setup(null, false), onUndo: undefined };
    expect(press(props, "ArrowRight")).toBe(false);
    expect(press(props, "z", { ctrl: true })).toBe(true);
  });
});

describe("holding Space", () => {
  it("pans while held and goes back to the tool before when let go", () => {
    const props = { ...setup(), activeTool: "draw" as const };
    const held: HeldTool = { returnTo: null };
    expect(press(props, " ", {}, "DIV", held)).toBe(true);
    expect(press(props, " ", {}, "DIV", held, true)).toBe(true);
    expect(props.onSetTool.mock.calls).toEqual([["pan"]]);
    releaseHeldTool(props, held);
    releaseHeldTool(props, held);
    expect(props.onSetTool.mock.calls).toEqual([["pan"], ["draw"]]);
  });

  it("with the pan tool already chosen changes nothing and leaves Pan on release", () => {
    const props = { ...setup(), activeTool: "pan" as const };
    const held: HeldTool = { returnTo: null };
    expect(press(props, " ", {}, "DIV", held)).toBe(true);
    releaseHeldTool(props, held);
    expect(props.onSetTool).not.toHaveBeenCalled();
  });

  it("on the button the pointer last pressed pans, on any other button presses it", () => {
    const props = { ...setup(), activeTool: "draw" as const };
    const clicked = { tagName: "BUTTON" } as unknown as EventTarget;
    const held: HeldTool = { returnTo: null, pointerControl: clicked };
    const space = (target: EventTarget) => {
      const event = { key: " ", ctrlKey: false, metaKey: false, shiftKey: false, target };
      const preventDefault = vi.fn();
      handleShortcutKey({ ...event, preventDefault }, props, held);
      return preventDefault.mock.calls.length > 0;
    };
    expect(space({ tagName: "BUTTON" } as unknown as EventTarget)).toBe(false);
    expect(props.onSetTool).not.toHaveBeenCalled();
    expect(space(clicked)).toBe(true);
    expect(props.onSetTool).toHaveBeenCalledWith("pan");
  });

  it.each(["BUTTON", "A", "SELECT", "INPUT", "TEXTAREA"])(
    "on a focused %s is left to the browser",
    (tagName) => {
      const props = { ...setup(), activeTool: "select" as const };
      const held: HeldTool = { returnTo: null };
      expect(press(props, " ", {}, tagName, held)).toBe(false);
      releaseHeldTool(props, held);
      expect(props.onSetTool).not.toHaveBeenCalled();
    },
  );
});
