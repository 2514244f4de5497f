import { describe, expect, it } from "vitest";
import { CancelledError } from "../../../foundation/abort";
import { burnCopies } from "./burnCopies";
import type { PdfDocument } from "../../types";

/** Opens numbered copies; each open settles when the test says so. */
function opener() {
  const opens: {
    copy: PdfDocument & { closed: number };
    resolve: () => void;
    reject: (err: Error) => void;
  }[] = [];
  const signals: (AbortSignal | undefined)[] = [];
  const open = (signal?: AbortSignal) =>
    new Promise<PdfDocument>((resolve, reject) => {
      signals.push(signal);
      const copy = {
        numPages: opens.length + 1,
        pages: [],
        engine: "pdfjs" as const,
        closed: 0,
        close() {
          this.closed++;
        },
      };
      opens.push({ copy, resolve: () => resolve(copy), reject });
    });
  return { open, opens, signals };
}

const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the copy a burn draws from", () => {
  it("is the one opened ahead, and every later burn gets a fresh one", async () => {
    const { open, opens } = opener();
    const copies = burnCopies(open, true);
    copies.prepare();
    copies.prepare();
    expect(opens).toHaveLength(1);
    opens[0].resolve();
    await expect(copies.take()).resolves.toBe(opens[0].copy);
    expect(opens).toHaveLength(1);

    const second = copies.take();
    expect(opens).toHaveLength(2);
    opens[1].resolve();
    await expect(second).resolves.toBe(opens[1].copy);
  });

  it("is opened at the burn when nothing was opened ahead, or the file is too big to", async () => {
    for (const openAhead of [true, false]) {
      const { open, opens } = opener();
      const copies = burnCopies(open, openAhead);
      if (!openAhead) copies.prepare();
      expect(opens).toHaveLength(0);
      const taking = copies.take();
      expect(opens).toHaveLength(1);
      opens[0].resolve();
      await expect(taking).resolves.toBe(opens[0].copy);
    }
  });

  it("is opened again at the burn when the open ahead failed", async () => {
    const { open, opens } = opener();
    const copies = burnCopies(open, true);
    copies.prepare();
    opens[0].reject(new Error("worker gone"));
    const taking = copies.take();
    await settled();
    expect(opens).toHaveLength(2);
    opens[1].resolve();
    await expect(taking).resolves.toBe(opens[1].copy);
  });

  it("is closed once it opens when the burn waiting for it is called off", async () => {
    const { open, opens } = opener();
    const copies = burnCopies(open, true);
    copies.prepare();
    const controller = new AbortController();
    const taking = copies.take(controller.signal);
    controller.abort();
    await expect(taking).rejects.toBeInstanceOf(CancelledError);
    opens[0].resolve();
    await settled();
    expect(opens[0].copy.closed).toBe(1);
    expect(opens).toHaveLength(1);
  });

  it("is closed with its document, even while it is still opening, and none opens after", async () => {
    const { open, opens, signals } = opener();
    const copies = burnCopies(open, true);
    copies.prepare();
    expect(signals[0]?.aborted).toBe(false);
    copies.close();
    // The open under way is called off, so its engine stops now rather than when it is done.
    expect(signals[0]?.aborted).toBe(true);
    expect(opens[0].copy.closed).toBe(0);
    opens[0].resolve();
    await settled();
    expect(opens[0].copy.closed).toBe(1);
    copies.prepare();
    expect(opens).toHaveLength(1);
  });
});
