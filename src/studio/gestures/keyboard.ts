import { useEffect } from "react";
import type { RedactionStyle, Tool } from "../../model/records";
import { styleForKey } from "../../model/redactionStyles";
import { toolForKey } from "../../model/tools";
import { useLatest } from "../hooks";

export interface KeyboardShortcutsProps {
  selectedBoxId?: string | null;
  /** The tool in use, to go back to when a held tool's key is let go. */
  activeTool?: Tool;
  onRemoveSelectedBox: (id: string) => void;
  onDeselect: () => void;
  onSetTool: (tool: Tool) => void;
  onSetStyle: (style: RedactionStyle) => void;
  onUndo?: () => void;
  onRedo?: () => void;
  /** Given only while a document of more than one page is open. */
  onNextPage?: () => void;
  onPrevPage?: () => void;
}

/** The parts of a "keydown" event that decide a shortcut. */
export interface ShortcutKeyEvent {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  /** True for the repeats a key sends while held down. */
  repeat?: boolean;
  target: EventTarget | null;
  preventDefault: () => void;
}

/** The tool to go back to when the key of a held tool is let go; null while none is held. */
export interface HeldTool {
  returnTo: Tool | null;
  /** The button, link or list the pointer last pressed, if any. */
  pointerControl?: EventTarget | null;
}

/** Typing into any input (text, search, colour, checkbox, file) or text area is never a shortcut. */
function isTypingTarget(target: EventTarget | null): boolean {
  const tag = (target as { tagName?: unknown } | null)?.tagName;
  return (
    typeof tag === "string" && (tag.toUpperCase() === "INPUT" || tag.toUpperCase() === "TEXTAREA")
  );
}

const CONTROLS = "button, a, select";

/**
 * Space on a focused button, link or list presses it, as the browser does, unless the pointer
 * was what last pressed that control: a clicked button keeps the focus, and Space there pans.
 */
function pressesControl(target: EventTarget | null, held: HeldTool): boolean {
  const tag = (target as { tagName?: unknown } | null)?.tagName;
  if (typeof tag !== "string" || !["BUTTON", "A", "SELECT"].includes(tag.toUpperCase())) {
    return false;
  }
  return target !== held.pointerControl;
}

function holdTool(
  event: ShortcutKeyEvent,
  props: KeyboardShortcutsProps,
  held: HeldTool,
  tool: Tool,
): void {
  if (pressesControl(event.target, held)) return;
  // Space would otherwise scroll the page under the hand.
  event.preventDefault();
  if (event.repeat || held.returnTo !== null || props.activeTool === tool) return;
  held.returnTo = props.activeTool ?? null;
  props.onSetTool(tool);
}

/** Acts on one key press: calls at most one callback and prevents the default where it must. */
export function handleShortcutKey(
  event: ShortcutKeyEvent,
  props: KeyboardShortcutsProps,
  held: HeldTool = { returnTo: null },
): void {
  if (isTypingTarget(event.target)) return;
  const key = event.key;
  const lower = key.toLowerCase();
  if (event.ctrlKey || event.metaKey) {
    if (lower === "z") {
      event.preventDefault();
      if (event.shiftKey) props.onRedo?.();
      else props.onUndo?.();
      return;
    }
    if (lower === "y") {
      event.preventDefault();
      props.onRedo?.();
      return;
    }
  }
  if (key === "Delete" || key === "Backspace") {
    if (props.selectedBoxId) {
      event.preventDefault();
      props.onRemoveSelectedBox(props.selectedBoxId);
    }
    return;
  }
  if (key === "Escape") return props.onDeselect();
  const style = styleForKey(key);
  if (style) return props.onSetStyle(style);
  const tool = toolForKey(key);
  if (tool?.held) return holdTool(event, props, held, tool.id);
  if (tool) return props.onSetTool(tool.id);
  if (key === "ArrowRight" && props.onNextPage) return props.onNextPage();
  if (key === "ArrowLeft" && props.onPrevPage) return props.onPrevPage();
}

/** The key of a held tool let go, or the window losing focus while it was down: back to the tool before. */
export function releaseHeldTool(props: KeyboardShortcutsProps, held: HeldTool): void {
  if (held.returnTo === null) return;
  const tool = held.returnTo;
  held.returnTo = null;
  props.onSetTool(tool);
}

/**
 * Keeps exactly one window "keydown" listener for the studio's keys while the caller is mounted;
 * it always acts on the latest properties.
 */
export function useKeyboardShortcuts(props: KeyboardShortcutsProps): void {
  const latest = useLatest(props);
  useEffect(() => {
    const held: HeldTool = { returnTo: null };
    const onKeyDown = (event: KeyboardEvent) => handleShortcutKey(event, latest.current, held);
    const onKeyUp = (event: KeyboardEvent) => {
      if (toolForKey(event.key)?.held) releaseHeldTool(latest.current, held);
    };
    const onBlur = () => releaseHeldTool(latest.current, held);
    const onPointerDown = (event: PointerEvent) => {
      held.pointerControl = (event.target as Element | null)?.closest?.(CONTROLS) ?? null;
    };
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    window.addEventListener("blur", onBlur);
    window.addEventListener("pointerdown", onPointerDown, true);
    return () => {
      window.removeEventListener("pointerdown", onPointerDown, true);
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
      window.removeEventListener("blur", onBlur);
    };
  }, [latest]);
}

/** The keys as a component without a view, for roots that prefer to mount it. */
export function KeyboardShortcuts(props: KeyboardShortcutsProps): null {
  useKeyboardShortcuts(props);
  return null;
}
