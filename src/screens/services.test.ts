import { afterEach, describe, expect, it, vi } from "vitest";
import type { TextItem } from "../model/records";
import type { PageScan } from "../intake/types";
import { detectOnPage } from "../detection/scan";

afterEach(() => {
  vi.doUnmock("../intake/openPdf");
  vi.doUnmock("../burn/pageEncoderPool");
  vi.unstubAllGlobals();
  vi.resetModules();
});

describe("the application's PDF open", () => {
  it("hands the engines this stage's scan in the chosen style, options unchanged", async () => {
    const opened = { engine: "pdfjs" };
    const openPdf = vi.fn(async (_file: Blob, _scan: PageScan, _options?: unknown) => opened);
    vi.doMock("../intake/openPdf", () => ({ openPdf }));
    const { openScannedPdf } = await import("./services");
    const file = new Blob(["%PDF-1.4"]);
    const options = { signal: new AbortController().signal };

    await expect(openScannedPdf(file, "mosaic", options)).resolves.toBe(opened);
    const [given, scan, passed] = openPdf.mock.calls[0];
    expect(given).toBe(file);
    expect(passed).toBe(options);
    const items: TextItem[] = [
      { str: "SSN 123-45-6789", leftPct: 10, topPct: 20, widthPct: 30, heightPct: 2 },
    ];
    const boxes = scan(items, 3);
    expect(boxes.map((box) => [box.page, box.style, box.type])).toEqual([[3, "mosaic", "ssn"]]);
    const strip = ({ id: _id, refCode: _ref, ...rest }: (typeof boxes)[number]) => rest;
    expect(boxes.map(strip)).toEqual(detectOnPage(items, 3, "mosaic").map(strip));
  });
});

describe("the burn's encoding workers", () => {
  it("are the ones the studio warms while idle and ends with the document", async () => {
    const pool = () => ({ warm: vi.fn(async () => {}), endWarm: vi.fn(), lease: vi.fn() });
    vi.doMock("../burn/pageEncoderPool", () => ({ createPageEncoderPool: pool }));
    vi.stubGlobal("window", {
      setTimeout: (start: () => void) => (start(), 1),
      clearTimeout: () => {},
    });
    const { burnServices, warmPdfBurnWhenIdle } = await import("./services");
    const leased = burnServices.pageEncoders;

    const end = warmPdfBurnWhenIdle();
    expect(leased.warm).toHaveBeenCalledOnce();
    expect(leased.endWarm).not.toHaveBeenCalled();
    end();
    expect(leased.endWarm).toHaveBeenCalledOnce();
  });
});
