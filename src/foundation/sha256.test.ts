import { createHash, randomBytes, webcrypto } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import { sha256Hex, sha256Software } from "./sha256";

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

  // A tail of 55 bytes still takes the length in its own block; from 56 on the padding spills
  // into a second one.
  it.each([0, 55, 56, 63])(
    "pads a final %d-byte block behind three full ones like the reference",
    (tailLength) => {
      const bytes = new Uint8Array(64 * 3 + tailLength).fill(0xaa);
      expect(sha256Software(ownBuffer(bytes))).toBe(reference(bytes));
    },
  );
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
