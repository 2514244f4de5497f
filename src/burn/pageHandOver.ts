// How the script thread hands a rendered page to an encoding worker: as a bitmap snapshot of the
// canvas, or as the canvas's pixels read back. The two cost engines very differently, and in
// opposite directions: for a Letter page at scale 2, Chromium takes a few milliseconds for the
// bitmap and tens for the pixels, while WebKitGTK spends some 70 ms of the script thread on the
// bitmap and about 20 on the pixels. Both reach the worker as the same pixels, so a pool times
// each way once, on real pages, and then keeps to the quicker.

export type PageHandOver = "bitmap" | "pixels";

const FIRST_TRIED: readonly PageHandOver[] = ["bitmap", "pixels"];

export class PageHandOverTimes {
  private readonly tried = new Set<PageHandOver>();
  private readonly best: Partial<Record<PageHandOver, number>> = {};

  /**
   * The way the next page goes: each once, bitmap first (pages are handed over before the one
   * before has been timed), then the quicker of those timed.
   */
  next(): PageHandOver {
    for (const way of FIRST_TRIED) {
      if (this.tried.has(way)) continue;
      this.tried.add(way);
      return way;
    }
    const { bitmap, pixels } = this.best;
    return pixels !== undefined && (bitmap === undefined || pixels < bitmap) ? "pixels" : "bitmap";
  }

  /** The script thread's milliseconds for one page handed over `way`. */
  record(way: PageHandOver, ms: number): void {
    this.best[way] = Math.min(this.best[way] ?? Infinity, ms);
  }
}
