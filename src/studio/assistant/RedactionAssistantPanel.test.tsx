// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RedactionBox } from "../../model/records";
import { detectedBox } from "../../model/records.testing";
import { PANEL_TONES } from "./panelTones";
import {
  RedactionAssistantPanel,
  type RedactionAssistantPanelProps,
} from "./RedactionAssistantPanel";

function stubWindowWidth(width: number) {
  window.matchMedia = ((query: string) => ({
    matches: width >= Number(/\d+/.exec(query)?.[0]),
    addEventListener: () => {},
    removeEventListener: () => {},
  })) as unknown as typeof window.matchMedia;
}

const box = (id: string, overrides: Partial<RedactionBox> = {}): RedactionBox =>
  detectedBox({
    id,
    refCode: "",
    category: "financial",
    type: "iban",
    label: `Box ${id}`,
    valuePreview: "GB** ****",
    bbox: { x: 1, y: 1, w: 1, h: 1 },
    ...overrides,
  });

function setup(boxes: RedactionBox[], overrides: Partial<RedactionAssistantPanelProps> = {}) {
  const calls: string[] = [];
  const record =
    (name: string) =>
    (...args: unknown[]) =>
      calls.push(`${name}(${args.join(",")})`);
  const props: RedactionAssistantPanelProps = {
    boxes,
    selectedBoxId: null,
    hoveredBoxId: null,
    theme: "light",
    onSelectBox: record("select"),
    onHoverBox: record("hover"),
    onToggleActive: record("toggle"),
    onRemoveBox: record("remove"),
    onApproveAll: record("approve"),
    onDismissAll: record("dismiss"),
    onUpdateStyle: record("style"),
    onJumpToPage: record("jump"),
    onCloseMobile: record("close"),
    ...overrides,
  };
  render(<RedactionAssistantPanel {...props} />);
  return calls;
}

describe("review panel", () => {
  afterEach(cleanup);

  it("counts, groups in order and acts on rows without reaching the row", () => {
    stubWindowWidth(1024);
    const calls = setup([
      box("a", { category: "custom", type: "search", style: "custom" }),
      box("b", { page: 3, active: false }),
      box("c", { category: "identity" }),
    ]);
    expect(screen.getByText("2 of 3 suggestions active")).toBeTruthy();
    expect(screen.getByText("3 found")).toBeTruthy();
    expect(
      [...document.querySelectorAll("[data-category]")].map((el) =>
        el.getAttribute("data-category"),
      ),
    ).toEqual(["financial", "identity", "custom"]);
    expect(screen.getByText("0/1")).toBeTruthy();
    fireEvent.click(screen.getByText("Box b"));
    fireEvent.click(screen.getAllByTitle("Disabled (Click to enable)")[0]);
    fireEvent.click(screen.getByTitle("Current style: custom (Click to toggle)"));
    fireEvent.click(screen.getAllByTitle("Approve all in category")[2]);
    expect(calls).toEqual([
      "select(b)",
      "jump(3)",
      "toggle(b)",
      "style(a,blackout)",
      "approve(custom)",
    ]);
    expect(screen.queryByTitle("Close Assistant")).toBeNull();
  });

  it("keeps a collapsed group's header and hides its rows", () => {
    stubWindowWidth(1024);
    setup([box("a")]);
    fireEvent.click(screen.getByText("Financial Data"));
    expect(screen.queryByText("Box a")).toBeNull();
    expect(screen.getByText("1/1")).toBeTruthy();
  });

  it("shows the empty state and the top slot without boxes", () => {
    stubWindowWidth(1024);
    setup([], { topSlot: <div>slot</div> });
    expect(screen.getByText("slot")).toBeTruthy();
    expect(screen.getByText("No sensitive entities on this document")).toBeTruthy();
    expect(screen.getByText("0 of 0 suggestions active")).toBeTruthy();
  });

  it("does not call a document clean whose pages' text could not be read, and names those pages", () => {
    stubWindowWidth(1024);
    setup([], {
      unreadPages: [
        { page: 2, reason: "none" },
        { page: 5, reason: "garbled" },
      ],
    });
    expect(screen.queryByText("No sensitive entities on this document")).toBeNull();
    expect(screen.getByText("No sensitive entities in the text that could be read")).toBeTruthy();
    expect(screen.getByTestId("unread-pages-panel").textContent).toBe(
      "Pages 2 and 5: the text could not be read. Review them by eye.",
    );
  });

  it("is a drawer below 768 px, shown only while open, closed from its backdrop", () => {
    stubWindowWidth(767);
    setup([box("a")], { isOpenOnMobile: false });
    expect(screen.queryByTestId("assistant-panel")).toBeNull();
    cleanup();
    const calls = setup([box("a")], { isOpenOnMobile: true });
    fireEvent.click(screen.getByTitle("Close Assistant"));
    fireEvent.click(screen.getByTestId("assistant-drawer").firstElementChild!);
    expect(calls).toEqual(["close()", "close()"]);
  });

  it("shows the photo metadata card with its texts", () => {
    stubWindowWidth(1024);
    const onToggleStripExifGps = vi.fn();
    setup([], { isImageDoc: true, stripExifGps: false, onToggleStripExifGps });
    expect(screen.getByText("Keep")).toBeTruthy();
    expect(
      screen.getByText("Original camera model, timestamps & GPS are preserved in export"),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("checkbox"));
    expect(onToggleStripExifGps).toHaveBeenCalled();
  });

  it("lists the pieces of a value broken across lines as one finding, acting through the first", () => {
    stubWindowWidth(1024);
    const ssn = { category: "identity", type: "ssn" } as const;
    const calls = setup(
      [
        box("p1", { ...ssn, findingId: "p1", label: "Social Security Number", page: 2 }),
        box("c", { ...ssn, label: "Another SSN", active: false }),
        box("p2", { ...ssn, findingId: "p1", label: "Social Security Number", page: 2 }),
      ],
      { selectedBoxId: "p2" },
    );
    expect(screen.getByText("1 of 2 suggestions active")).toBeTruthy();
    expect(screen.getByText("2 found")).toBeTruthy();
    expect(screen.getByText("1/2")).toBeTruthy();
    const rows = [...document.querySelectorAll("[data-box-row]")];
    expect(rows.map((row) => row.getAttribute("data-box-row"))).toEqual(["p1", "c"]);
    // Selecting the second piece on the canvas marks the finding's row.
    expect(rows[0].className).toContain(PANEL_TONES.light.rowSelected);
    fireEvent.click(screen.getByText("Social Security Number"));
    fireEvent.click(screen.getByTitle("Active (Click to disable)"));
    fireEvent.click(screen.getAllByTitle("Delete this redaction box")[0]);
    expect(calls).toEqual(["select(p1)", "jump(2)", "toggle(p1)", "remove(p1)"]);
  });
});

describe("a long list of findings", () => {
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  /** An observer the test fires by hand: which blocks it watches, and a way to bring them near. */
  function stubObserver() {
    const watched = new Map<Element, (entries: { isIntersecting: boolean }[]) => void>();
    vi.stubGlobal(
      "IntersectionObserver",
      class {
        private readonly callback: (entries: { isIntersecting: boolean }[]) => void;
        private readonly mine: Element[] = [];
        constructor(callback: (entries: { isIntersecting: boolean }[]) => void) {
          this.callback = callback;
        }
        observe(element: Element) {
          this.mine.push(element);
          watched.set(element, this.callback);
        }
        disconnect() {
          for (const element of this.mine) watched.delete(element);
        }
      },
    );
    return {
      watched,
      bringNear: () =>
        [...watched.values()].forEach((callback) => callback([{ isIntersecting: true }])),
    };
  }

  it("makes the first rows at once and the rest as they come near the view, in list order", () => {
    stubWindowWidth(1024);
    const observer = stubObserver();
    const boxes = Array.from({ length: 120 }, (_, i) => box(`b${i}`, { page: i + 1 }));
    setup(boxes);
    const ids = () =>
      [...document.querySelectorAll("[data-box-row]")].map((row) =>
        row.getAttribute("data-box-row"),
      );
    expect(screen.getByText("120 of 120 suggestions active")).toBeTruthy();
    expect(ids()).toEqual(boxes.slice(0, 50).map((b) => b.id));
    expect(observer.watched.size).toBe(3);
    act(() => observer.bringNear());
    expect(ids()).toEqual(boxes.map((b) => b.id));
    // Made rows stay made: nothing is watched any more.
    expect(observer.watched.size).toBe(0);
  });
});
