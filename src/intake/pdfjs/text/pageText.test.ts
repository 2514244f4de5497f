import { describe, expect, it, vi } from "vitest";
import type { PDFPageProxy } from "pdfjs-dist";
import { detectOnPage } from "../../../detection/scan";
import { run } from "../../fakePdfjs.testing";
import { readPageText } from "./pageText";

async function layoutOf(items: unknown[], width = 600, height = 800, annotations?: unknown[]) {
  const viewport = { width, height };
  const page = {
    getViewport: () => ({
      ...viewport,
      transform: [1, 0, 0, -1, 0, height],
      convertToViewportPoint: (x: number, y: number) => [x, height - y],
    }),
    getTextContent: async () => ({ items }),
    ...(annotations && { getAnnotations: async () => annotations }),
  } as unknown as PDFPageProxy;
  return readPageText(page);
}

describe("runs and form fields in the page text", () => {
  it("keeps the page text when the annotations cannot be read", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const page = {
      getViewport: () => ({ width: 600, height: 800, transform: [1, 0, 0, -1, 0, 800] }),
      getTextContent: async () => ({ items: [run("Invoice", 60, 700, 120)] }),
      getAnnotations: async () => {
        throw new Error("Bad annotation dictionary");
      },
    } as unknown as PDFPageProxy;
    const layout = await readPageText(page);
    expect(layout.items.map((item) => item.str)).toEqual(["Invoice"]);
    expect(warn).toHaveBeenCalledWith(
      "Form fields could not be read, page text only:",
      expect.any(Error),
    );
    warn.mockRestore();
  });

  it("joins the words of a line that the library reports one by one, with the blanks between", async () => {
    // a monospace statement line: one item per word, the blanks as items of their own
    const words = ["IBAN", "GB29", "NWBK", "6016", "1331", "9268", "19"];
    let x = 60;
    const items = words.flatMap((word, i) => {
      const placed = [
        ...(i > 0 ? [run(" ", x - 6, 700, 9.6)] : []),
        run(word, x, 700, word.length * 6),
      ];
      x += word.length * 6 + 6;
      return placed;
    });
    const layout = await layoutOf([...items, run("Page 1 of 2", 60, 650, 60)]);
    expect(layout.items.map((item) => item.str)).toEqual([
      "IBAN GB29 NWBK 6016 1331 9268 19",
      "Page 1 of 2",
    ]);
    expect(layout.items[0].words).toHaveLength(7);
    const boxes = detectOnPage(layout.items, 1, "blackout");
    expect(boxes.map((box) => box.type)).toEqual(["bank_account"]);
    // the box covers the IBAN's pieces, not the label before it
    expect(boxes[0].bbox.x).toBeCloseTo(((60 + 30) / 600) * 100 - 0.2, 9);
  });

  it("adds the values of text fields and choices at their widgets, after the page's text", async () => {
    const layout = await layoutOf([run("Application", 60, 700, 60)], 600, 800, [
      { fieldType: "Tx", fieldValue: "078-05-1120", rect: [100, 600, 300, 630] },
      { fieldType: "Tx", fieldValue: "", rect: [100, 500, 300, 530] },
      { fieldType: "Tx", fieldValue: "   ", rect: [100, 500, 300, 530] },
      { fieldType: "Btn", fieldValue: "Yes", rect: [10, 10, 20, 20] },
      {
        fieldType: "Ch",
        fieldValue: ["gb"],
        options: [{ exportValue: "gb", displayValue: "GB82 WEST 1234 5698 7654 32" }],
        rect: [0, 0, 600, 40],
      },
      { fieldType: "Ch", fieldValue: "jane@example.com", options: [], rect: [0, 100, 300, 120] },
      { subtype: "Link", rect: [0, 0, 10, 10] },
    ]);
    expect(layout.items.map((item) => item.str)).toEqual([
      "Application",
      "078-05-1120",
      "GB82 WEST 1234 5698 7654 32",
      "jane@example.com",
    ]);
    const field = layout.items[1];
    expect([field.leftPct, field.topPct, field.widthPct, field.heightPct]).toEqual([
      (100 / 600) * 100,
      (170 / 800) * 100,
      (200 / 600) * 100,
      (30 / 800) * 100,
    ]);
    expect(detectOnPage(layout.items, 1, "blackout").map((box) => box.type)).toEqual([
      "ssn",
      "bank_account",
      "email",
    ]);
  });
  it("adds the text that comment boxes and callouts draw, over their whole rectangle", async () => {
    const layout = await layoutOf([run("Minutes", 60, 700, 60)], 600, 800, [
      {
        annotationType: 3,
        textContent: ["Reply to", "jane.doe@example.com"],
        rect: [300, 600, 500, 650],
      },
      // A field's drawn text is its value, read once as the field's.
      {
        fieldType: "Tx",
        fieldValue: "078-05-1120",
        textContent: ["078-05-1120"],
        rect: [0, 0, 9, 9],
      },
      { annotationType: 3, textContent: ["  "], rect: [0, 0, 9, 9] },
      { annotationType: 1, rect: [0, 0, 9, 9] },
    ]);
    expect(layout.items.map((item) => item.str)).toEqual([
      "Minutes",
      "078-05-1120",
      "Reply to jane.doe@example.com",
    ]);
    const [email] = detectOnPage(layout.items, 1, "blackout").filter((box) => box.type === "email");
    expect(email.bbox).toEqual({
      x: 50 - 0.2,
      y: (150 / 800) * 100 - 0.2,
      w: (200 / 600) * 100 + 0.4,
      h: (50 / 800) * 100 + 0.4,
    });
  });
});

describe("page text layout", () => {
  it("places a run's box from its baseline: 0.92 of the size above, 0.25 below", async () => {
    const layout = await layoutOf([run("Invoice", 60, 700, 120)]);
    expect(layout.width).toBe(600);
    expect(layout.height).toBe(800);
    const [item] = layout.items;
    expect(item.str).toBe("Invoice");
    expect(item.leftPct).toBeCloseTo(10, 12);
    expect(item.topPct).toBeCloseTo(((100 - 9.2) / 800) * 100, 12);
    expect(item.widthPct).toBeCloseTo(20, 12);
    expect(item.heightPct).toBeCloseTo((11.7 / 800) * 100, 12);
    expect(item.words).toBeUndefined();
  });

  it("drops blank runs, runs without a transform and marked-content entries; trims the rest", async () => {
    const layout = await layoutOf([
      run("   ", 0, 0),
      { str: "orphan", width: 10 },
      { type: "beginMarkedContent" },
      run("  AB12  ", 0, 0),
    ]);
    expect(layout.items.map((item) => item.str)).toEqual(["AB12"]);
  });

  it.each([
    // Upright text, so that the size shows as the box's height; turned text is in the
    // placement table.
    ["the length of the second column", [5, 0, 0, 10, 0, 0], 0, 10],
    ["the first column when the second is zero", [5, 0, 0, 0, 0, 0], 0, 5],
    ["the item's height when both columns are zero", [0, 0, 0, 0, 0, 0], 7, 7],
    ["11 when nothing gives a size", [0, 0, 0, 0, 0, 0], 0, 11],
  ])("takes the size from %s", async (_case, transform, height, size) => {
    const layout = await layoutOf([{ str: "x", transform, width: 30, height }], 100, 100);
    expect(layout.items[0].heightPct).toBeCloseTo(size * 1.17, 12);
  });

  it.each([
    ["two characters", "ab", 20],
    ["forty characters", "x".repeat(40), 220],
  ])(
    "gives %s at size 10 without a width max(20, n × size × 0.55) units",
    async (_c, str, units) => {
      const layout = await layoutOf(
        [{ str, transform: [10, 0, 0, 10, 0, 0], width: 0 }],
        1000,
        100,
      );
      expect(layout.items[0].widthPct).toBeCloseTo(units / 10, 12);
    },
  );
});
