import { describe, expect, it } from "vitest";
import type { PageEncoder } from "./pageEncoder";
import { createPageEncoderPool, type PageEncoderLease } from "./pageEncoderPool";

/** A pool over encoders that only log their start, warm-up and close, numbered as started. */
function loggedPool() {
  const log: string[] = [];
  const names = new Map<PageEncoder | null, string>();
  const pool = createPageEncoderPool({
    startEncoder: () => {
      const name = `encoder ${names.size + 1}`;
      log.push(`start ${name}`);
      const encoder: PageEncoder = {
        parallel: 1,
        encodeRaster: () => Promise.reject(new Error("not used")),
        warmUp: async () => void log.push(`warm ${name}`),
        close: () => void log.push(`close ${name}`),
      };
      names.set(encoder, name);
      return encoder;
    },
  });
  const nameOf = (lease: PageEncoderLease) => names.get(lease.encoder);
  return { pool, log, nameOf };
}

describe("the page encoder pool", () => {
  it("lends the workers started ahead to one burn at a time and keeps them after one that ends well", async () => {
    const { pool, log, nameOf } = loggedPool();
    await pool.warm();
    await pool.warm();
    const first = pool.lease();
    const meanwhile = pool.lease();
    expect([nameOf(first), nameOf(meanwhile)]).toEqual(["encoder 1", "encoder 2"]);
    meanwhile.release(true);
    first.release(true);
    const second = pool.lease();
    expect(nameOf(second)).toBe("encoder 1");
    second.release(false);
    const afterFailure = pool.lease();
    expect(nameOf(afterFailure)).toBe("encoder 3");
    afterFailure.release(true);
    expect(log).toEqual([
      "start encoder 1",
      "warm encoder 1",
      "start encoder 2",
      "close encoder 2",
      "close encoder 1",
      "start encoder 3",
      "close encoder 3",
    ]);
  });

  it("ends the workers started ahead at once, or when the burn that holds them ends", async () => {
    const { pool, log, nameOf } = loggedPool();
    await pool.warm();
    pool.endWarm();
    expect(log).toEqual(["start encoder 1", "warm encoder 1", "close encoder 1"]);
    await pool.warm();
    const burning = pool.lease();
    pool.endWarm();
    expect(log.at(-1)).toBe("warm encoder 2");
    burning.release(true);
    expect(log.at(-1)).toBe("close encoder 2");
    expect(nameOf(pool.lease())).toBe("encoder 3");
  });

  it("shares nothing with another pool", async () => {
    const warmed = loggedPool();
    await warmed.pool.warm();
    const other = loggedPool();
    expect(other.nameOf(other.pool.lease())).toBe("encoder 1");
    expect(other.log).toEqual(["start encoder 1"]);
    expect(warmed.nameOf(warmed.pool.lease())).toBe("encoder 1");
  });

  it("leases no encoder where pages cannot be encoded", async () => {
    const pool = createPageEncoderPool({ startEncoder: () => null });
    await expect(pool.warm()).resolves.toBeUndefined();
    const lease = pool.lease();
    expect(lease.encoder).toBeNull();
    lease.release(true);
  });
});
