/**
 * Nearest integer, halves going up (towards +Infinity): 2.5 → 3, -2.5 → -2. Every pixel or
 * percent figure the front end rounds goes through here so that two views of one box never
 * disagree by a pixel.
 *
 * `Math.round` already rounds halves up and, unlike `Math.floor(x + 0.5)`, is not fooled by
 * 0.49999999999999994 (whose sum with 0.5 rounds to 1 in binary floating point). Negative zero is
 * folded into zero so that the result prints and compares as "0".
 */
export function roundHalfUp(x: number): number {
  return Math.round(x) + 0;
}
