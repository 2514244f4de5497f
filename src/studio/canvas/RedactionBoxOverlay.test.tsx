// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { customBox } from "../../model/records.testing";
import { RedactionBoxOverlay, type RedactionBoxOverlayProps } from "./RedactionBoxOverlay";

const box = customBox({ bbox: { x: 10, y: 10, w: 20, h: 10, rotation: 330 }, style: "blackout" });

function setup(overrides: Partial<RedactionBoxOverlayProps> = {}) {
  const calls: string[] = [];
  const props: RedactionBoxOverlayProps = {
    box,
    isSelected: true,
    isHovered: false,
    containerWidth: 1000,
    containerHeight: 500,
    onSelect: () => calls.push("select"),
    onTransformStart: () => calls.push("snapshot"),
    onUpdateBBox: (bbox) => calls.push(`bbox ${JSON.stringify(bbox)}`),
    onRemove: () => calls.push("remove"),
    onUpdateStyle: (style, color) => calls.push(`style ${style} ${color}`),
    ...overrides,
  };
  render(<RedactionBoxOverlay {...props} />);
  return calls;
}

describe("box overlay", () => {
  afterEach(cleanup);

  it("takes one snapshot at the press and sends each step once, computed from the press", () => {
    const calls = setup();
    const element = document.querySelector('[data-box-id="b"]')!;
    fireEvent.pointerDown(element, { clientX: 100, clientY: 100 });
    fireEvent.pointerMove(window, { clientX: 150, clientY: 100 });
    fireEvent.mouseMove(window, { clientX: 150, clientY: 100 });
    fireEvent.pointerUp(window);
    fireEvent.pointerMove(window, { clientX: 400, clientY: 400 });
    expect(calls).toEqual(["select", "snapshot", `bbox ${JSON.stringify({ ...box.bbox, x: 15 })}`]);
  });

  it.each([
    ["the window losing focus", () => fireEvent.blur(window), true],
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" }), true],
    ["a pointercancel", () => fireEvent.pointerCancel(window), false],
  ])("a move ended by %s puts the box back: %s", (_, endMove, restored) => {
    const calls = setup();
    fireEvent.pointerDown(document.querySelector('[data-box-id="b"]')!, {
      clientX: 100,
      clientY: 100,
    });
    fireEvent.pointerMove(window, { clientX: 150, clientY: 100 });
    endMove();
    fireEvent.pointerMove(window, { clientX: 400, clientY: 400 });
    const moved = `bbox ${JSON.stringify({ ...box.bbox, x: 15 })}`;
    const back = `bbox ${JSON.stringify(box.bbox)}`;
    expect(calls).toEqual(["select", "snapshot", moved, ...(restored ? [back] : [])]);
  });

  it("resizes from a handle without moving the box", () => {
    const calls = setup();
    fireEvent.pointerDown(document.querySelector('[data-handle="e"]')!, {
      clientX: 300,
      clientY: 0,
    });
    fireEvent.pointerMove(window, { clientX: 200, clientY: 0 });
    expect(calls.slice(0, 2)).toEqual(["select", "snapshot"]);
    expect(calls[2]).toBe(`bbox ${JSON.stringify({ ...box.bbox, w: 10 })}`);
  });

  it("offers the bar's actions: style cycle, +45 without snapping, reset and remove", () => {
    const calls = setup();
    fireEvent.click(screen.getByTitle("Switch Redaction Style"));
    fireEvent.click(screen.getByTitle("Rotate +45°"));
    fireEvent.click(screen.getByTitle("Reset angle to 0°"));
    fireEvent.click(screen.getByTitle("Remove Redaction Box (Delete)"));
    expect(calls).toEqual([
      "style whiteout undefined",
      "snapshot",
      `bbox ${JSON.stringify({ ...box.bbox, rotation: 15 })}`,
      "snapshot",
      `bbox ${JSON.stringify({ ...box.bbox, rotation: 0 })}`,
      "remove",
    ]);
    expect(screen.getByTitle("Rotate redaction box (330°)")).toBeTruthy();
  });

  it("lays a detected box on its text's fractional turn, the bar showing it in whole degrees", () => {
    // A line of text turned 30.4° the other way, as the scan boxes it.
    const turned = { ...box.bbox, rotation: 329.6 };
    const calls = setup({ box: { ...box, bbox: turned } });
    const element = document.querySelector<HTMLElement>('[data-box-id="b"]')!;
    expect(element.style.transform).toBe("rotate(329.6deg)");
    expect(screen.getByTitle("Rotate redaction box (330°)")).toBeTruthy();
    expect(screen.getByTitle("Rotate +45°").textContent).toBe("330°");
    fireEvent.click(screen.getByTitle("Rotate +45°"));
    expect(calls.at(-1)).toBe(
      `bbox ${JSON.stringify({ ...turned, rotation: (329.6 + 45) % 360 })}`,
    );
  });

  it("ignores moves while the page has no size", () => {
    const calls = setup({ containerWidth: 0 });
    fireEvent.pointerDown(document.querySelector('[data-box-id="b"]')!, { clientX: 0, clientY: 0 });
    fireEvent.pointerMove(window, { clientX: 50, clientY: 50 });
    expect(calls).toEqual(["select", "snapshot"]);
  });

  it("shows a dismissed box as a ghost that only selects", () => {
    const calls = setup({ box: { ...box, active: false } });
    const ghost = screen.getByTitle("Redaction dismissed. Click to re-activate.");
    expect(document.querySelectorAll("[data-handle]")).toHaveLength(0);
    expect(screen.queryByTitle("Switch Redaction Style")).toBeNull();
    fireEvent.pointerDown(ghost, { clientX: 0, clientY: 0 });
    fireEvent.pointerMove(window, { clientX: 50, clientY: 50 });
    fireEvent.click(ghost);
    expect(calls).toEqual(["select"]);
  });

  it("previews a custom box without a colour in slate grey", () => {
    setup({ box: { ...box, style: "custom" }, isSelected: false });
    const element = document.querySelector<HTMLElement>('[data-box-id="b"]')!;
    expect(element.style.backgroundColor).toBe("rgb(71, 85, 105)");
    expect(element.style.transform).toBe("rotate(330deg)");
    expect(element.style.left).toBe("100px");
  });
});
