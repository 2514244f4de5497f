import { describe, expect, it } from "vitest";
import { consumeInOrder } from "./orderedPrefetch";

/** Requests that the test settles one by one; `fails` names the one that rejects. */
function controlledRequests(fails?: number) {
  const log: string[] = [];
  let running = 0;
  let mostRunning = 0;
  const settle = new Map<number, () => void>();
  const request = (item: number) => {
    log.push(`request ${item}`);
    running++;
    mostRunning = Math.max(mostRunning, running);
    return new Promise<string>((resolve, reject) => {
      settle.set(item, () => {
        running--;
        if (item === fails) reject(new Error(`item ${item} failed`));
        else resolve(`value ${item}`);
      });
    });
  };
  return { log, request, settle, mostRunning: () => mostRunning };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("consuming requests in order", () => {
  it.each([1, 2, 4, 10])(
    "takes results in item order whatever order they arrive in (window %d)",
    async (window) => {
      const count = 6;
      const run = controlledRequests();
      const consumed: string[] = [];
      const done = consumeInOrder(count, window, run.request, (item, value) => {
        run.log.push(`consume ${item}`);
        consumed.push(value);
      });
      // Settle the later requests first, as a busy worker might.
      for (const item of [6, 5, 4, 3, 2, 1]) {
        await tick();
        run.settle.get(item)?.();
      }
      for (let round = 0; round < count; round++) {
        await tick();
        for (const settle of run.settle.values()) settle();
      }
      await done;
      expect(consumed).toEqual([1, 2, 3, 4, 5, 6].map((i) => `value ${i}`));
      const requests = run.log.filter((line) => line.startsWith("request"));
      expect(requests).toEqual([1, 2, 3, 4, 5, 6].map((i) => `request ${i}`));
      expect(run.mostRunning()).toBeLessThanOrEqual(window);
      // No item is asked for before the one `window` places earlier has been consumed.
      for (let item = window + 1; item <= count; item++) {
        expect(run.log.indexOf(`request ${item}`)).toBeGreaterThan(
          run.log.indexOf(`consume ${item - window}`),
        );
      }
    },
  );

  it("fails at the failed item's turn, consumes nothing after it, and asks no further", async () => {
    const run = controlledRequests(2);
    const consumed: number[] = [];
    const done = consumeInOrder(8, 3, run.request, (item) => void consumed.push(item));
    const failure = done.then(
      () => null,
      (error: Error) => error.message,
    );
    for (let round = 0; round < 8; round++) {
      await tick();
      for (const settle of run.settle.values()) settle();
    }
    expect(await failure).toBe("item 2 failed");
    expect(consumed).toEqual([1]);
    expect(run.log.filter((line) => line.startsWith("request"))).toEqual([
      "request 1",
      "request 2",
      "request 3",
      "request 4",
    ]);
  });

  it("does nothing for no items", async () => {
    const run = controlledRequests();
    await consumeInOrder(0, 3, run.request, () => {});
    expect(run.log).toEqual([]);
  });
});
