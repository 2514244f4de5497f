// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { MobileActionBar } from "./MobileActionBar";
import { StudioToolbar } from "./StudioToolbar";

interface History {
  canUndo: boolean;
  canRedo: boolean;
  onUndo: () => void;
  onRedo: () => void;
}

const shared = {
  activeCount: 1,
  totalBoxesCount: 1,
  isBurned: false,
  theme: "light" as const,
  onBurnRedactions: vi.fn(),
  onOpenExportModal: vi.fn(),
  onClearCanvas: vi.fn(),
};

const BARS = [
  {
    bar: "toolbar",
    undoTitle: "Undo (⌘Z / Ctrl+Z)",
    redoTitle: "Redo (⇧⌘Z / Ctrl+Y)",
    show: (history: History) =>
      render(
        <StudioToolbar
          {...shared}
          {...history}
          activeTool="select"
          activeStyle="blackout"
          customColor="#475569"
          hasSelectedBox={false}
          onSetTool={vi.fn()}
          onSetStyle={vi.fn()}
          onApplyStyleToAll={vi.fn()}
        />,
      ),
  },
  {
    bar: "phone's action bar",
    undoTitle: "Undo",
    redoTitle: "Redo",
    show: (history: History) =>
      render(
        <MobileActionBar
          {...shared}
          {...history}
          isMobileSidebarOpen={false}
          onToggleMobileSidebar={vi.fn()}
        />,
      ),
  },
];

describe.each(BARS)("the $bar's Undo and Redo", ({ show, undoTitle, redoTitle }) => {
  afterEach(cleanup);

  it.each([
    { canUndo: true, canRedo: false, press: "Undo" },
    { canUndo: false, canRedo: true, press: "Redo" },
  ])("are enabled by the history and call only their own step ($press)", (cases) => {
    const history = {
      canUndo: cases.canUndo,
      canRedo: cases.canRedo,
      onUndo: vi.fn(),
      onRedo: vi.fn(),
    };
    show(history);
    const undo = screen.getByRole("button", { name: "Undo" });
    const redo = screen.getByRole("button", { name: "Redo" });
    expect([undo.title, redo.title]).toEqual([undoTitle, redoTitle]);
    expect([undo.hasAttribute("disabled"), redo.hasAttribute("disabled")]).toEqual([
      !cases.canUndo,
      !cases.canRedo,
    ]);
    fireEvent.click(cases.press === "Undo" ? undo : redo);
    fireEvent.click(cases.press === "Undo" ? redo : undo);
    expect(history.onUndo).toHaveBeenCalledTimes(cases.press === "Undo" ? 1 : 0);
    expect(history.onRedo).toHaveBeenCalledTimes(cases.press === "Redo" ? 1 : 0);
  });
});
