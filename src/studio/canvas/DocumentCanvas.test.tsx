// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PdfPage, UndrawnPart } from "../../intake/types";
import { customBox } from "../../model/records.testing";
import { DocumentCanvas, type DocumentCanvasProps } from "./DocumentCanvas";
import { SLOW_PAGE_MS } from "./usePdfRaster";

interface PendingRender {
  raster: { width: number; height: number };
  resolve: () => void;
  reject: (error: unknown) => void;
}

function pdfPage(pageNumber: number, width = 612, height = 792) {
  const renders: PendingRender[] = [];
  const page: PdfPage = {
    pageNumber,
    width,
    height,
    detectedBoxes: [],
    textItems: [],
    renderPage: vi.fn(
      () =>
        new Promise<HTMLCanvasElement>((resolve, reject) => {
          const raster = document.createElement("canvas");
          raster.width = width * 2;
          raster.height = height * 2;
          renders.push({ raster, resolve: () => resolve(raster), reject });
        }),
    ),
  };
  return { page, renders };
}

function props(overrides: Partial<DocumentCanvasProps>): DocumentCanvasProps {
  return {
    document: { type: "pdf", originalSha256: "a" },
    currentPage: 1,
    pdfPages: [],
    photoImageElement: null,
    boxes: [],
    selectedBoxId: null,
    hoveredBoxId: null,
    activeTool: "select",
    zoom: 1,
    isBurned: false,
    theme: "dark",
    onZoomChange: vi.fn(),
    onTransformStart: vi.fn(),
    onSelectBox: vi.fn(),
    onUpdateBBox: vi.fn(),
    onRemoveBox: vi.fn(),
    onUpdateStyle: vi.fn(),
    onAddCustomBox: vi.fn(),
    ...overrides,
  };
}

function stubViewport(width: number, height: number) {
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockReturnValue(width);
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockReturnValue(height);
}

const pageOne = pdfPage(1).page;
const onAddCustomBox = vi.fn();

describe("document canvas", () => {
  beforeEach(() => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  });
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  it("renders only the page on display at scale 2 and frees every raster", async () => {
    const one = pdfPage(1);
    const two = pdfPage(2, 500, 700);
    const view = render(<DocumentCanvas {...props({ pdfPages: [one.page, two.page] })} />);
    view.rerender(
      <DocumentCanvas {...props({ pdfPages: [one.page, two.page], currentPage: 2 })} />,
    );
    expect(one.page.renderPage).toHaveBeenCalledWith(2);
    expect(two.page.renderPage).toHaveBeenCalledWith(2);
    await act(async () => two.renders[0].resolve());
    await act(async () => one.renders[0].resolve());
    const canvas = screen.getByTestId("page-canvas") as HTMLCanvasElement;
    expect([canvas.width, canvas.height]).toEqual([1000, 1400]);
    expect(one.renders[0].raster).toMatchObject({ width: 0, height: 0 });
    expect(two.renders[0].raster).toMatchObject({ width: 0, height: 0 });
    expect(screen.getByTestId("page").style.width).toBe("500px");
  });

  it("reports a failed render and keeps the page as it was", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const one = pdfPage(1);
    render(<DocumentCanvas {...props({ pdfPages: [one.page] })} />);
    const failure = new Error("broken page");
    await act(async () => one.renders[0].reject(failure));
    expect(error).toHaveBeenCalledWith("PDF page render failed:", failure);
  });

  it("says a page is still drawing once it has taken a while, and only until it is drawn", async () => {
    vi.useFakeTimers();
    try {
      const pages = [pdfPage(1), pdfPage(2), pdfPage(3)];
      const view = render(
        <DocumentCanvas {...props({ pdfPages: pages.map((p) => p.page), currentPage: 2 })} />,
      );
      act(() => vi.advanceTimersByTime(SLOW_PAGE_MS - 1));
      expect(screen.queryByText(/Still drawing/)).toBeNull();
      act(() => vi.advanceTimersByTime(1));
      expect(screen.getByRole("status").textContent).toBe("Still drawing page 2 of 3…");
      await act(async () => pages[1].renders[0].resolve());
      expect(screen.queryByText(/Still drawing/)).toBeNull();

      // A page left before it was drawn takes its notice along; a quick page shows none.
      view.rerender(
        <DocumentCanvas {...props({ pdfPages: pages.map((p) => p.page), currentPage: 3 })} />,
      );
      act(() => vi.advanceTimersByTime(SLOW_PAGE_MS));
      expect(screen.getByText("Still drawing page 3 of 3…")).toBeTruthy();
      view.rerender(
        <DocumentCanvas {...props({ pdfPages: pages.map((p) => p.page), currentPage: 1 })} />,
      );
      expect(screen.queryByText(/Still drawing/)).toBeNull();
      await act(async () => pages[0].renders[0].resolve());
      act(() => vi.advanceTimersByTime(SLOW_PAGE_MS * 2));
      expect(screen.queryByText(/Still drawing/)).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it("keeps the last page size when the page number has no page", () => {
    const one = pdfPage(1, 400, 600);
    const view = render(<DocumentCanvas {...props({ pdfPages: [one.page] })} />);
    view.rerender(<DocumentCanvas {...props({ pdfPages: [one.page], currentPage: 9 })} />);
    expect(screen.getByTestId("page").style.height).toBe("600px");
  });

  it("fits the zoom once per document and page size", () => {
    stubViewport(600, 500);
    const onZoomChange = vi.fn();
    const one = pdfPage(1);
    const first = props({ pdfPages: [one.page], onZoomChange });
    const view = render(<DocumentCanvas {...first} />);
    expect(onZoomChange).toHaveBeenLastCalledWith(0.53);
    onZoomChange.mockClear();
    view.rerender(<DocumentCanvas {...first} zoom={0.8} boxes={[]} />);
    expect(onZoomChange).not.toHaveBeenCalled();
    view.rerender(<DocumentCanvas {...first} document={{ type: "pdf", originalSha256: "b" }} />);
    expect(onZoomChange).toHaveBeenCalledWith(0.53);
  });

  it("clears the selection on a press beside the boxes and draws nothing with the select tool", () => {
    const onSelectBox = vi.fn();
    render(<DocumentCanvas {...props({ pdfPages: [pdfPage(1).page], onSelectBox })} />);
    fireEvent.pointerDown(screen.getByTestId("page"));
    expect(onSelectBox).toHaveBeenCalledWith(null);
    expect(screen.queryByTestId("zone-preview")).toBeNull();
  });

  it("adds the zone up to where the pointer is released, also before any re-render", () => {
    const onAddCustomBox = vi.fn();
    render(
      <DocumentCanvas
        {...props({ pdfPages: [pdfPage(1).page], activeTool: "draw", onAddCustomBox })}
      />,
    );
    const page = screen.getByTestId("page");
    vi.spyOn(page, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 200, 400));
    const viewport = screen.getByTestId("canvas-viewport");
    // One batch: React renders nothing between the press, the move and the release.
    act(() => {
      fireEvent.pointerDown(page, { clientX: 20, clientY: 40, pointerId: 1 });
      fireEvent.pointerMove(viewport, { clientX: 60, clientY: 120, pointerId: 1 });
      fireEvent.pointerUp(viewport, { clientX: 100, clientY: 200, pointerId: 1 });
    });
    expect(onAddCustomBox).toHaveBeenCalledTimes(1);
    const [pageNumber, bbox] = onAddCustomBox.mock.calls[0];
    expect(pageNumber).toBe(1);
    expect(bbox.x).toBeCloseTo(10);
    expect(bbox.y).toBeCloseTo(10);
    expect(bbox.w).toBeCloseTo(40);
    expect(bbox.h).toBeCloseTo(40);
  });

  it.each<[string, (view: ReturnType<typeof render>) => void, number]>([
    ["a pointercancel adds the zone to the last point", () => fireEvent.pointerCancel(window), 1],
    ["the window losing focus", () => fireEvent.blur(window), 0],
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" }), 0],
    [
      "a switch of tool",
      (view) =>
        view.rerender(
          <DocumentCanvas {...props({ pdfPages: [pageOne], activeTool: "pan", onAddCustomBox })} />,
        ),
      0,
    ],
  ])("a draw ended by %s leaves %i zones and no preview", (_, endDraw, zones) => {
    onAddCustomBox.mockClear();
    const onTransformStart = vi.fn();
    const view = render(
      <DocumentCanvas
        {...props({ pdfPages: [pageOne], activeTool: "draw", onAddCustomBox, onTransformStart })}
      />,
    );
    const page = screen.getByTestId("page");
    vi.spyOn(page, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 200, 400));
    fireEvent.pointerDown(page, { clientX: 20, clientY: 40, pointerId: 1 });
    fireEvent.pointerMove(page, { clientX: 60, clientY: 120, pointerId: 1 });
    expect(screen.getByTestId("zone-preview")).toBeTruthy();
    act(() => endDraw(view));
    expect(screen.queryByTestId("zone-preview")).toBeNull();
    expect(onAddCustomBox).toHaveBeenCalledTimes(zones);
    expect(onTransformStart).toHaveBeenCalledTimes(1);
    // Over: a later release adds nothing more.
    fireEvent.pointerUp(window, { clientX: 100, clientY: 200, pointerId: 1 });
    expect(onAddCustomBox).toHaveBeenCalledTimes(zones);
  });

  it("ends a pan on a release anywhere in the window, and scrolls no more after it", () => {
    render(<DocumentCanvas {...props({ pdfPages: [pageOne], activeTool: "pan" })} />);
    const viewport = screen.getByTestId("canvas-viewport");
    fireEvent.pointerDown(viewport, { clientX: 100, clientY: 100 });
    fireEvent.pointerMove(window, { clientX: 80, clientY: 90 });
    expect([viewport.scrollLeft, viewport.scrollTop]).toEqual([20, 10]);
    expect(viewport.className).toContain("cursor-grabbing");
    fireEvent.pointerUp(document.body, { clientX: 80, clientY: 90 });
    fireEvent.pointerMove(window, { clientX: 0, clientY: 0 });
    expect([viewport.scrollLeft, viewport.scrollTop]).toEqual([20, 10]);
    expect(viewport.className).toContain("cursor-grab ");
  });

  it("draws the photo again after a remount, never from a copy it has already freed", () => {
    const sources: number[] = [];
    const context = {
      setTransform: () => {},
      clearRect: () => {},
      drawImage: (source: { width: number }) => {
        if (source.width === 0) throw new Error("drawn from an empty canvas");
        sources.push(source.width);
      },
      imageSmoothingEnabled: false,
      imageSmoothingQuality: "low",
    };
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(context as never);
    const photo = { naturalWidth: 800, naturalHeight: 600 } as HTMLImageElement;
    // Strict mode mounts, unmounts and mounts again, as a remount of the view would.
    render(
      <StrictMode>
        <DocumentCanvas
          {...props({ document: { type: "image", originalSha256: "p" }, photoImageElement: photo })}
        />
      </StrictMode>,
    );
    expect(sources.length).toBeGreaterThan(0);
  });

  it("shows the burned badge and no boxes while burned", () => {
    render(
      <DocumentCanvas
        {...props({
          isBurned: true,
          pdfPages: [pdfPage(1).page],
          boxes: [customBox({ label: "", bbox: { x: 1, y: 1, w: 5, h: 5 }, style: "blackout" })],
        })}
      />,
    );
    expect(screen.getByText("✓ Cryptographically Burned (Safe)")).toBeTruthy();
    expect(document.querySelector("[data-box-id]")).toBeNull();
  });

  it.each([
    ["hovered", { hoveredBoxId: "p1" }, ["p1", "p2"]],
    ["selected", { selectedBoxId: "p2" }, ["p1"]],
  ])("lights up the other pieces of a %s box's finding, and no other box", (_case, hold, lit) => {
    render(
      <DocumentCanvas
        {...props({
          pdfPages: [pdfPage(1).page],
          boxes: [
            customBox({ id: "p1", findingId: "p1" }),
            customBox({ id: "c" }),
            customBox({ id: "p2", findingId: "p1", bbox: { x: 10, y: 20, w: 5, h: 2 } }),
          ],
          ...hold,
        })}
      />,
    );
    const ringed = [...document.querySelectorAll("[data-box-id]")]
      .filter((element) => element.className.includes("ring-cyan-400"))
      .map((element) => element.getAttribute("data-box-id"));
    expect(ringed).toEqual(lit);
  });
});

describe("what the page on display could not show", () => {
  afterEach(() => {
    cleanup();
    vi.restoreAllMocks();
  });

  function drawnWith(undrawn: UndrawnPart[]) {
    const page = pdfPage(1);
    vi.mocked(page.page.renderPage).mockImplementation(async () =>
      Object.assign(document.createElement("canvas"), { undrawn }),
    );
    return page.page;
  }

  it("names it over the page once drawn, and says nothing over a page drawn whole", async () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    const view = render(<DocumentCanvas {...props({ pdfPages: [drawnWith(["image"])] })} />);
    expect(await screen.findByRole("note")).toHaveProperty(
      "textContent",
      "Not drawn here: a picture. The burned copy differs on this page; compare it with the original before sharing.",
    );
    // The next page shows nothing of the last one's notice, also while it is being drawn.
    view.rerender(<DocumentCanvas {...props({ pdfPages: [drawnWith([])] })} />);
    expect(screen.queryByRole("note")).toBeNull();
    await act(async () => {});
    expect(screen.queryByRole("note")).toBeNull();
  });

  it("keeps naming it over the burned page, whose own drawing is whole", async () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    const burned = { isBurned: true, pdfPages: [drawnWith([])] };
    const view = render(
      <DocumentCanvas
        {...props({ ...burned, burnUndrawnPages: [{ page: 1, parts: ["shading"] }] })}
      />,
    );
    await act(async () => {});
    expect(screen.getByRole("note").textContent).toMatch(/^Not drawn here: a shaded area\./);
    view.rerender(
      <DocumentCanvas
        {...props({ ...burned, burnUndrawnPages: [{ page: 2, parts: ["font"] }] })}
      />,
    );
    expect(screen.queryByRole("note")).toBeNull();
  });

  it("says over a photo scaled down to fit both its sizes, also once burned; nothing over one kept whole", () => {
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    const photo = { naturalWidth: 16384, naturalHeight: 2457 } as HTMLImageElement;
    const scaledDown = { from: { width: 20000, height: 3000 }, to: { width: 16384, height: 2457 } };
    const shown = (document: DocumentCanvasProps["document"], isBurned = false) => {
      cleanup();
      render(<DocumentCanvas {...props({ document, photoImageElement: photo, isBurned })} />);
      return screen.queryByRole("note")?.textContent ?? null;
    };
    const scaled = { type: "image", originalSha256: "w", scaledDown } as const;
    const text = "Scaled down to fit: 20000 × 3000 pixels became 16384 × 2457.";
    expect(shown(scaled)).toBe(text);
    expect(shown(scaled, true)).toBe(text);
    expect(shown({ type: "image", originalSha256: "k" })).toBeNull();
  });
});
