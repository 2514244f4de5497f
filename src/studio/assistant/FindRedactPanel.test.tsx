// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { FindHit } from "../../model/records";
import { FindRedactPanel } from "./FindRedactPanel";

const hit = (page: number): FindHit => ({ page, bbox: { x: 1, y: 1, w: 1, h: 1 }, context: "" });

function setup(hits: FindHit[], addedCount = hits.length) {
  const onSearch = vi.fn((query: string) => (query.trim() === "acme" ? hits : []));
  const onRedactAll = vi.fn(() => addedCount);
  const onJumpToPage = vi.fn();
  render(
    <FindRedactPanel
      theme="light"
      onSearch={onSearch}
      onRedactAll={onRedactAll}
      onJumpToPage={onJumpToPage}
    />,
  );
  const input = document.getElementById("find-redact-input") as HTMLInputElement;
  const type = (text: string) => fireEvent.change(input, { target: { value: text } });
  const settle = () => act(() => vi.advanceTimersByTime(220));
  return { onSearch, onRedactAll, onJumpToPage, input, type, settle };
}

const text = (id: string) => document.getElementById(id)?.textContent ?? null;

describe("Find & Redact panel", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("searches 220 ms after the last keystroke only", () => {
    const { onSearch, type } = setup([hit(3), hit(1), hit(3)]);
    type("ac");
    act(() => vi.advanceTimersByTime(200));
    type(" acme ");
    act(() => vi.advanceTimersByTime(219));
    expect(onSearch).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onSearch).toHaveBeenCalledTimes(1);
    expect(onSearch).toHaveBeenCalledWith(" acme ");
    expect(text("find-redact-count")).toBe("3 matches on 2 pages");
  });

  it.each([
    ["a", null, false],
    ["zz", "No matches", true],
  ])("a query %j shows count %j and the scanned hint: %s", (query, count, hint) => {
    const { type, settle } = setup([hit(1)]);
    type(query);
    settle();
    expect(text("find-redact-count")).toBe(count);
    expect(document.getElementById("find-redact-all")).toBeNull();
    expect(screen.queryByText("Scanned pages have no searchable text.") !== null).toBe(hint);
  });

  it("redacts every match, reports it, jumps to the lowest page and forgets the notice on typing", () => {
    const hits = [hit(4), hit(2)];
    const { type, settle, onRedactAll, onJumpToPage } = setup(hits);
    type("acme ");
    settle();
    expect(text("find-redact-count")).toBe("2 matches on 2 pages");
    fireEvent.click(document.getElementById("find-redact-all")!);
    expect(onRedactAll).toHaveBeenCalledWith(hits, "acme ");
    expect(onJumpToPage).toHaveBeenCalledWith(2);
    expect(text("find-redact-added")).toBe("Added 2. Review the boxes, then Burn.");
    type("acme");
    expect(text("find-redact-added")).toBeNull();
  });

  it("says so when everything was covered already, and still jumps", () => {
    const { type, settle, onJumpToPage } = setup([hit(1)], 0);
    type("acme");
    settle();
    fireEvent.click(document.getElementById("find-redact-all")!);
    expect(text("find-redact-added")).toBe("Already redacted.");
    expect(onJumpToPage).toHaveBeenCalledWith(1);
    expect(text("find-redact-count")).toBe("1 match on 1 page");
  });

  it("clears the field with its button", () => {
    const { type, input } = setup([]);
    type("acme");
    fireEvent.click(screen.getByLabelText("Clear search"));
    expect(input.value).toBe("");
    expect(document.getElementById("find-redact-clear")).toBeNull();
  });
});
