// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { StudioToolbar, type StudioToolbarProps } from "./StudioToolbar";

function setup(overrides: Partial<StudioToolbarProps> = {}) {
  const props: StudioToolbarProps = {
    activeTool: "select",
    activeStyle: "blackout",
    customColor: "#475569",
    activeCount: 3,
    totalBoxesCount: 4,
    isBurned: false,
    theme: "dark",
    hasSelectedBox: false,
    canUndo: false,
    canRedo: true,
    onUndo: vi.fn(),
    onRedo: vi.fn(),
    onSetTool: vi.fn(),
    onSetStyle: vi.fn(),
    onApplyStyleToAll: vi.fn(),
    onClearCanvas: vi.fn(),
    onBurnRedactions: vi.fn(),
    onOpenExportModal: vi.fn(),
    ...overrides,
  };
  const view = render(<StudioToolbar {...props} />);
  const colorButton = screen.getByTitle("Color: Choose a custom corporate or brand color");
  return { props, view, colorButton };
}

describe("studio toolbar", () => {
  afterEach(cleanup);

  it("shows the selected box's style and colour, and spreads the store's with Apply to All", () => {
    const { props, colorButton } = setup({
      hasSelectedBox: true,
      selectedBoxStyle: "whiteout",
      selectedBoxColor: "#0f172a",
    });
    expect(screen.getByTitle(/^Whiteout:/).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByTitle(/^Blackout:/).getAttribute("aria-pressed")).toBe("false");
    expect(screen.getByTestId("color-swatch").style.backgroundColor).toBe("rgb(15, 23, 42)");
    fireEvent.click(screen.getByText("Apply to All"));
    expect(props.onApplyStyleToAll).toHaveBeenCalledWith("blackout", "#475569");
    expect(colorButton).toBeTruthy();
  });

  it.each([
    [false, 3, "Burn (3)"],
    [true, 3, "Burned ✓"],
  ])("burned %s with %i active reads %s", (isBurned, activeCount, label) => {
    setup({ isBurned, activeCount });
    expect(screen.getByText(label)).toBeTruthy();
  });

  it("hides Clear without boxes", () => {
    setup({ totalBoxesCount: 0 });
    expect(screen.queryByText("Clear")).toBeNull();
  });

  it("opens the popover in custom style, marks the preset, and closes on a preset", () => {
    const { props, colorButton } = setup();
    fireEvent.click(colorButton);
    expect(props.onSetStyle).toHaveBeenLastCalledWith("custom", "#475569");
    expect(screen.getByText("Preset Palettes")).toBeTruthy();
    const slate = screen.getByText("Slate Grey").closest("button")!;
    expect(slate.querySelector("svg")).not.toBeNull();
    fireEvent.click(screen.getByText("Deep Navy"));
    expect(props.onSetStyle).toHaveBeenLastCalledWith("custom", "#0f172a");
    expect(screen.queryByText("Preset Palettes")).toBeNull();
  });

  it("commits only a complete opaque hex colour from the text field", () => {
    const { props, colorButton } = setup();
    fireEvent.click(colorButton);
    vi.mocked(props.onSetStyle).mockClear();
    const field = screen.getByLabelText("Colour code") as HTMLInputElement;
    for (const text of ["", "#", "#1", "#12", "#1234", "#12345", "#12345678", "red"]) {
      fireEvent.change(field, { target: { value: text } });
      expect(field.value).toBe(text);
    }
    expect(props.onSetStyle).not.toHaveBeenCalled();
    fireEvent.change(field, { target: { value: "#123456" } });
    expect(props.onSetStyle).toHaveBeenCalledWith("custom", "#123456");
    fireEvent.change(field, { target: { value: "#12" } });
    fireEvent.blur(field);
    expect(field.value).toBe("#475569");
  });

  it("closes the popover from the backdrop without restyling", () => {
    const { props, colorButton } = setup();
    fireEvent.click(colorButton);
    vi.mocked(props.onSetStyle).mockClear();
    fireEvent.pointerDown(screen.getByTestId("color-popover-backdrop"));
    expect(screen.queryByText("Preset Palettes")).toBeNull();
    expect(props.onSetStyle).not.toHaveBeenCalled();
  });
});
