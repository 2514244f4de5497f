// Reading a page's text is a round trip to the PDF library's worker; asking for the next few
// pages while the current one is laid out and scanned keeps the worker busy the whole time.
// The results are still taken strictly in page order, so what comes out, and when each step is
// reported, is the same as reading one page after another.

/**
 * Calls `consume` for the items 1 to `count` in order, each with what `request` gave for it,
 * waiting for each call before the next.
 * Up to `window` requests run at once: the one being consumed and those after it. A failed
 * request fails the whole walk when its turn comes; nothing is consumed after it, and the
 * requests already made for later items are left to settle unobserved.
 */
export async function consumeInOrder<T>(
  count: number,
  window: number,
  request: (item: number) => Promise<T>,
  consume: (item: number, value: T) => void | Promise<void>,
): Promise<void> {
  const pending = new Map<number, Promise<T>>();
  let requested = 0;
  for (let item = 1; item <= count; item++) {
    while (requested < count && requested < item - 1 + Math.max(1, window)) {
      const next = ++requested;
      const value = request(next);
      value.catch(() => {}); // seen when its turn comes, or never after an earlier failure
      pending.set(next, value);
    }
    const value = await pending.get(item)!;
    pending.delete(item);
    await consume(item, value);
  }
}
