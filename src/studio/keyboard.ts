import { useEffect } from "react";
import type { RedactionStyle, Tool } from "../model/records";
import { useLatest } from "./hooks";

export interface KeyboardShortcutsProps {
  selectedBoxId?: string | null;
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
  target: EventTarget | null;
  preventDefault: () => void;
}

const STYLE_KEYS: Record<string, RedactionStyle> = {
  "1": "blackout",
  "2": "whiteout",
  "3": "custom",
  "4": "blur",
};

/** Typing into any input (text, search, colour, checkbox, file) or text area is never a shortcut. */
function isTypingTarget(target: EventTarget | null): boolean {
  const tag = (target as { tagName?: unknown } | null)?.tagName;
  return (
    typeof tag === "string" && (tag.toUpperCase() === "INPUT" || tag.toUpperCase() === "TEXTAREA")
  );
}

/** Acts on one key press: calls at most one callback and prevents the default where it must. */
export function handleShortcutKey(event: ShortcutKeyEvent, props: KeyboardShortcutsProps): void {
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
  const style = STYLE_KEYS[key];
  if (style) return props.onSetStyle(style);
  if (lower === "d") return props.onSetTool("draw");
  if (lower === "v" || lower === "s") return props.onSetTool("select");
  if (key === "ArrowRight" && props.onNextPage) return props.onNextPage();
  if (key === "ArrowLeft" && props.onPrevPage) return props.onPrevPage();
}

/**
 * Keeps exactly one window "keydown" listener for the studio's keys while the caller is mounted;
 * it always acts on the latest properties.
 */
export function useKeyboardShortcuts(props: KeyboardShortcutsProps): void {
  const latest = useLatest(props);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => handleShortcutKey(event, latest.current);
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [latest]);
}

/** The keys as a component without a view, for roots that prefer to mount it. */
export function KeyboardShortcuts(props: KeyboardShortcutsProps): null {
  useKeyboardShortcuts(props);
  return null;
}
