// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PageScan, PdfDocument } from "./types";

const win = window as unknown as Record<string, unknown>;
const pdfjsDocument = { engine: "pdfjs" } as PdfDocument;
let commands: string[];

async function openPdfWith(plugin?: { open: () => unknown }) {
  vi.resetModules();
  commands = [];
  if (plugin) {
    win.__VELMORA_BRIDGE__ = {
      invoke: async (command: string) => {
        commands.push(command);
        if (command.endsWith("|is_available")) return { available: true, platform: "ios" };
        if (command.endsWith("|pdf_open")) return plugin.open();
        return null;
      },
    };
  }
  const openPdfWithPdfjs = vi.fn(async () => pdfjsDocument);
  vi.doMock("./pdfjs", async (original) => {
    const pdfjs = await original<typeof import("./pdfjs")>();
    return { ...pdfjs, pdfjsEngine: { ...pdfjs.pdfjsEngine, open: openPdfWithPdfjs } };
  });
  const { openPdf } = await import("./openPdf");
  return { openPdf, openPdfWithPdfjs };
}

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  delete win.__VELMORA_BRIDGE__;
  vi.restoreAllMocks();
  vi.doUnmock("./pdfjs");
});

const file = () => new Blob(["%PDF-1.4"], { type: "application/pdf" });
const noScan: PageScan = () => [];

describe("choosing the PDF engine", () => {
  it("without a native plugin opens in the page straight away, without a warning", async () => {
    const { openPdf, openPdfWithPdfjs } = await openPdfWith();
    await expect(openPdf(file(), noScan)).resolves.toBe(pdfjsDocument);
    expect(openPdfWithPdfjs).toHaveBeenCalledWith(expect.any(Blob), noScan, {});
    expect(console.warn).not.toHaveBeenCalled();
  });

  it("prefers the native engine when the plugin answers", async () => {
    const { openPdf, openPdfWithPdfjs } = await openPdfWith({
      open: () => ({ docId: 1, numPages: 1, pages: [{ width: 10, height: 10 }] }),
    });
    const scan = vi.fn<PageScan>(() => []);
    const doc = await openPdf(file(), scan);
    expect(doc.engine).toBe("native");
    expect(scan).toHaveBeenCalledWith([], 1);
    expect(openPdfWithPdfjs).not.toHaveBeenCalled();
  });

  it.each([
    ["a bare code", "PDF_LOCKED"],
    ["a code inside a longer message", "open failed: PDF_LOCKED (owner password)"],
  ])("turns a locked file (%s) into PDF_LOCKED and does not fall back", async (_c, text) => {
    const { openPdf, openPdfWithPdfjs } = await openPdfWith({
      open: () => {
        throw new Error(text);
      },
    });
    const err = await openPdf(file(), noScan).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(Error);
    expect((err as Error).message).toBe("PDF_LOCKED");
    expect(openPdfWithPdfjs).not.toHaveBeenCalled();
    expect(console.warn).not.toHaveBeenCalled();
  });

  it.each<[string, () => unknown, string]>([
    [
      "a failed open",
      () => {
        throw "engine crashed";
      },
      "engine crashed",
    ],
    [
      "a reply whose page list disagrees with its count",
      () => ({ docId: 1, numPages: 3, pages: [] }),
      "Native PDF engine sent a page list that does not match its page count",
    ],
  ])("falls back to pdf.js after %s, with one warning", async (_c, open, text) => {
    const { openPdf, openPdfWithPdfjs } = await openPdfWith({ open });
    await expect(openPdf(file(), noScan)).resolves.toBe(pdfjsDocument);
    expect(openPdfWithPdfjs).toHaveBeenCalledTimes(1);
    expect(console.warn).toHaveBeenCalledTimes(1);
    expect(console.warn).toHaveBeenCalledWith(
      "Native PDF engine failed, falling back to pdf.js:",
      text,
    );
  });

  it("passes a pdf.js failure on unchanged", async () => {
    const { openPdf, openPdfWithPdfjs } = await openPdfWith();
    const failure = new Error("Invalid PDF structure.");
    openPdfWithPdfjs.mockRejectedValue(failure);
    await expect(openPdf(file(), noScan)).rejects.toBe(failure);
  });
});
