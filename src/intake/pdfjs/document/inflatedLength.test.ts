import { constants, deflateRawSync, deflateSync, inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { inflatedLength } from "./inflatedLength";

/** Text that compresses with literals and matches of every length, and some noise. */
function sample(size: number): Buffer {
  const out = Buffer.alloc(size);
  let seed = 7;
  for (let i = 0; i < size; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    out[i] =
      i % 1000 < 600 ? "Contact: anna@example.com 020 7946 0018\n".charCodeAt(i % 41) : seed >>> 24;
  }
  return out;
}

describe("the inflated length of zlib data, from its codes", () => {
  const data = sample(300_000);
  it.each<[string, Buffer, number]>([
    ["dynamic blocks", deflateSync(data, { level: 9 }), data.length],
    ["fixed codes only", deflateSync(data, { strategy: constants.Z_FIXED }), data.length],
    ["stored blocks", deflateSync(data, { level: 0 }), data.length],
    ["runs of one byte", deflateSync(Buffer.alloc(5_000_000), { level: 9 }), 5_000_000],
    ["nothing", deflateSync(Buffer.alloc(0)), 0],
    [
      "a preset dictionary",
      deflateSync(data, { dictionary: Buffer.from("Contact: anna@example.com") }),
      data.length,
    ],
  ])("%s", async (_, zlib, length) => {
    expect(await inflatedLength(zlib, Infinity)).toBe(length);
  });

  it("counts damaged or cut-short data as far as it goes, and stops past the limit", async () => {
    const zlib = deflateSync(data, { level: 9 });
    // As far as zlib itself gets through the same data, to within the last match.
    for (const cut of [0.25, 0.5, 0.9]) {
      const part = zlib.subarray(0, Math.floor(zlib.length * cut));
      const made = inflateSync(part, { finishFlush: constants.Z_SYNC_FLUSH }).length;
      const counted = await inflatedLength(part, Infinity);
      expect(Math.abs(counted - made)).toBeLessThanOrEqual(258);
    }
    const broken = Buffer.from(zlib);
    broken.fill(0xff, 200, 260);
    expect(await inflatedLength(broken, Infinity)).toBeLessThanOrEqual(data.length * 2);
    expect(await inflatedLength(zlib, 1000)).toBeLessThan(2000);
    // Blocks that follow a full flush, as a repeated block of zeros is made.
    const block = deflateRawSync(Buffer.alloc(1 << 20), { finishFlush: constants.Z_FULL_FLUSH });
    const repeated = Buffer.concat([
      Buffer.from([0x78, 0xda]),
      block,
      block,
      block,
      deflateRawSync(Buffer.alloc(0)),
    ]);
    expect(await inflatedLength(repeated, Infinity)).toBe(3 << 20);
  });
});
