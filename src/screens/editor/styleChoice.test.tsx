// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { RedactionBox } from "../../model/records";
import { REDACTION_STYLES } from "../../model/redactionStyles";
import { createStudioStore, useStudioStoreOf, type StudioState } from "../../studio/store";
import type { StudioStoreHandle } from "../../studio/store/studioStore";
import { makeBox, storeServices } from "../../studio/store/fakes.testing";
import { EditorToolbar } from "./EditorToolbar";
import { StudioKeys } from "./StudioKeys";

function Studio({ handle }: { handle: StudioStoreHandle }) {
  const store = useStudioStoreOf(handle);
  return (
    <>
      <EditorToolbar store={store} onBurn={() => {}} onOpenExport={() => {}} />
      <StudioKeys store={store} />
    </>
  );
}

function studioWith(boxes: RedactionBox[], selectedBoxId: string | null) {
  const handle = createStudioStore(storeServices({ storage: null }));
  handle.setState({ ...handle.getState(), boxes, selectedBoxId, isBurned: true });
  render(<Studio handle={handle} />);
  return handle;
}

/** What a choice of style may change. */
function chosen(state: StudioState) {
  const { activeStyle, customColor, boxes, isBurned, undoStack } = state;
  return { activeStyle, customColor, boxes, isBurned, steps: undoStack.length };
}

describe("a style chosen by its key or by its toolbar button", () => {
  afterEach(cleanup);

  const plain = makeBox("a");
  const coloured = makeBox("b", { style: "whiteout", customColor: "#111111" });

  // case, style, boxes, selected box
  it.each([
    ["Color on a selected box without a colour", "custom", [plain], "a"],
    ["Whiteout on one of two boxes", "whiteout", [plain, coloured], "a"],
    ["Blackout on a box with its own colour", "blackout", [coloured], "b"],
    ["Blur with nothing selected", "blur", [plain], null],
    ["Color with nothing selected", "custom", [coloured], null],
  ] as const)("%s", (_case, style, boxes, selected) => {
    const { key, title } = REDACTION_STYLES.find((record) => record.id === style)!;
    const byButton = studioWith([...boxes], selected);
    fireEvent.click(screen.getByTitle(title));
    cleanup();
    const byKey = studioWith([...boxes], selected);
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: key! })));
    expect(byKey.getState().activeStyle).toBe(style);
    expect(chosen(byKey.getState())).toEqual(chosen(byButton.getState()));
  });
});
