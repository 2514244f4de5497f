// The figures the benches report: the middle of repeated runs, rounded to what is worth reading.

/** The middle value; for an even count, halfway between the two middle ones. */
export function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** `value` to `digits` decimals: a millisecond figure is read to a tenth. */
export function round(value: number, digits = 1): number {
  const scale = 10 ** digits;
  return Math.round(value * scale) / scale;
}

/** How many times `b` goes into `a`, to two decimals. */
export const ratio = (a: number, b: number) => round(a / b, 2);
