import { createHash, randomBytes, webcrypto } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SHA256_ROUND_CONSTANTS, sha256Hex, sha256PaddedTail, sha256Software } from "./sha256";

const reference = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex");
const ascii = (text: string) => new TextEncoder().encode(text);
const ownBuffer = (bytes: Uint8Array) => bytes.slice().buffer;

const vectors: [string, Uint8Array][] = [
  ["the empty message", new Uint8Array(0)],
  ['"abc"', ascii("abc")],
  ...[55, 56, 63, 64, 65, 119, 120, 128].map((n): [string, Uint8Array] => [
    `${n} bytes`,
    new Uint8Array(n).map((_, i) => i * 7),
  ]),
  ["1 MiB of random bytes", new Uint8Array(randomBytes(1 << 20))],
];

function withPlatformDigest(subtle: Pick<SubtleCrypto, "digest">) {
  vi.stubGlobal("window", { crypto: { subtle } });
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("software SHA-256", () => {
  it.each(vectors)("matches the reference digest for %s", (_, bytes) => {
    expect(sha256Software(ownBuffer(bytes))).toBe(reference(bytes));
  });

  it("knows the standard digests of the empty message and of abc", () => {
    expect(sha256Software(new ArrayBuffer(0))).toBe(
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
    );
    expect(sha256Software(ownBuffer(ascii("abc")))).toBe(
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
    );
  });

  it("carries the round constants of the standard (cube roots of the first 64 primes)", () => {
    const primes: number[] = [];
    for (let n = 2; primes.length < 64; n++) if (primes.every((p) => n % p !== 0)) primes.push(n);
    // Exact to the 32 bits needed: a prime's cube root times 2^32 stays far below 2^53.
    const fromPrimes = primes.map((p) => Math.floor((Math.cbrt(p) % 1) * 2 ** 32));
    expect(SHA256_ROUND_CONSTANTS).toEqual(fromPrimes);
  });
});

describe("padding of the final block", () => {
  it.each([
    [0, 64],
    [55, 64],
    [56, 128],
    [63, 128],
  ])("a %d-byte tail pads into %d bytes", (tailLength, paddedLength) => {
    const tail = new Uint8Array(tailLength).fill(0xaa);
    const padded = sha256PaddedTail(tail, 64 * 3 + tailLength);
    expect(padded.length).toBe(paddedLength);
    expect(padded.subarray(0, tailLength)).toEqual(tail);
    expect(padded[tailLength]).toBe(0x80);
    expect(padded.subarray(tailLength + 1, paddedLength - 8).every((b) => b === 0)).toBe(true);
  });

  it("writes the bit length in 64 bits for messages of 512 MiB and more", () => {
    const n = 2 ** 29 + 1; // 8n = 2^32 + 8: the high word is 1
    const padded = sha256PaddedTail(new Uint8Array([0x5a]), n);
    expect(Array.from(padded.subarray(56))).toEqual([0, 0, 0, 1, 0, 0, 0, 8]);
    const huge = 2 ** 40 + 3; // 8n = 2^43 + 24
    const tail = sha256PaddedTail(new Uint8Array(3), huge);
    expect(Array.from(tail.subarray(56))).toEqual([0, 0, 0x08, 0, 0, 0, 0, 24]);
  });

  it("refuses a tail that cannot end the stated message", () => {
    expect(() => sha256PaddedTail(new Uint8Array(3), 64)).toThrow(RangeError);
  });
});

describe("sha256Hex", () => {
  it.each(vectors)("gives the same digest on both paths for %s", async (_, bytes) => {
    const expected = reference(bytes);
    expect(await sha256Hex(ownBuffer(bytes))).toBe(expected); // no window: software
    withPlatformDigest(webcrypto.subtle);
    expect(await sha256Hex(ownBuffer(bytes))).toBe(expected);
  });

  it("takes Blobs, Files, ArrayBuffers and typed arrays alike", async () => {
    const bytes = ascii("Velmora statement, page 1");
    const expected = reference(bytes);
    const inputs = [
      new Blob([bytes]),
      new File([bytes], "statement.pdf", { type: "application/pdf" }),
      ownBuffer(bytes),
      bytes,
    ];
    for (const input of inputs) expect(await sha256Hex(input)).toBe(expected);
  });

  it("digests only the bytes a view shows, not the rest of its buffer", async () => {
    const whole = new Uint8Array(randomBytes(300));
    const view = whole.subarray(37, 37 + 200);
    const expected = reference(whole.slice(37, 237));
    expect(await sha256Hex(view)).toBe(expected);
    withPlatformDigest(webcrypto.subtle);
    expect(await sha256Hex(view)).toBe(expected);
  });

  it("falls back silently when the page has no Web Crypto", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.stubGlobal("window", { crypto: {} });
    expect(await sha256Hex(ascii("abc"))).toBe(reference(ascii("abc")));
    vi.stubGlobal("window", {});
    expect(await sha256Hex(ascii("abc"))).toBe(reference(ascii("abc")));
    expect(warn).not.toHaveBeenCalled();
  });

  it.each([
    ["rejects", () => Promise.reject(new Error("digest refused"))],
    [
      "throws",
      () => {
        throw new Error("digest refused");
      },
    ],
  ])("warns once and still digests when the platform digest %s", async (_, digest) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    withPlatformDigest({ digest: digest as SubtleCrypto["digest"] });
    expect(await sha256Hex(ascii("abc"))).toBe(reference(ascii("abc")));
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith(
      "Native crypto.subtle not available, using fallback SHA-256:",
      expect.objectContaining({ message: "digest refused" }),
    );
  });

  it("rejects with the reader's error when a Blob cannot be read", async () => {
    const failure = new Error("file vanished");
    const unreadable = { arrayBuffer: () => Promise.reject(failure) } as unknown as Blob;
    await expect(sha256Hex(unreadable)).rejects.toBe(failure);
  });
});
