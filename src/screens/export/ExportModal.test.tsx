// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { SanitizedResult } from "../../model/burnRecords";
import { ExportModal, type ExportModalProps } from "./ExportModal";

const result: SanitizedResult = {
  blob: new Blob(["png"]),
  downloadUrl: "blob:burned",
  filename: "sanitized_wide.png",
  redactedSha256: "cd".repeat(32),
  originalSha256: "ab".repeat(32),
  totalBoxesApplied: 0,
  durationMs: 12,
  certificateJson: "{}",
  timestamp: "2026-01-01T00:00:00.000Z",
  undrawnPages: [],
};

const dialog = (overrides: Partial<ExportModalProps>) => (
  <ExportModal
    result={result}
    isOpen
    theme="light"
    isImageDoc
    onClose={() => {}}
    onReset={() => {}}
    {...overrides}
  />
);

afterEach(cleanup);

describe("the result dialog of a photo", () => {
  it("says it was scaled down to fit with both sizes, and says nothing of a photo kept whole", () => {
    const scaledDown = { from: { width: 20000, height: 3000 }, to: { width: 16384, height: 2457 } };
    render(dialog({ scaledDown }));
    expect(screen.getByTestId("scaled-photo").textContent).toBe(
      "Scaled down to fit: 20000 × 3000 pixels became 16384 × 2457.",
    );
    cleanup();
    render(dialog({}));
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.queryByTestId("scaled-photo")).toBeNull();
    expect(screen.queryByText(/Scaled down/)).toBeNull();
  });
});
