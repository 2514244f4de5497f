// SHA-256 fingerprints of the opened file and of the sanitized output. The page's own Web Crypto
// digest is used when it exists; the software digest stands in where it does not (pages served
// over plain http, old web views) so that a certificate always carries both digests.

import { compressBlocks } from "./sha256Compress";

export type DigestInput = Blob | Uint8Array | ArrayBuffer;

/** The round constants K (FIPS 180-4, 4.2.2), unsigned 32-bit. */
export const SHA256_ROUND_CONSTANTS: readonly number[] = [
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
  0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
  0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
  0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
  0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
  0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
  0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
  0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
];

/** H(0) (FIPS 180-4, 5.3.3). */
const INITIAL_HASH: readonly number[] = [
  0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
];

const BLOCK_BYTES = 64;

/** SHA-256 of `data` as 64 lower-case hex digits; the platform digest first, else the software one. */
export async function sha256Hex(data: DigestInput): Promise<string> {
  const buffer = await bytesOf(data);
  const subtle = platformSubtle();
  if (subtle) {
    try {
      return bytesToHex(new Uint8Array(await subtle.digest("SHA-256", buffer)));
    } catch (error) {
      console.warn("Native crypto.subtle not available, using fallback SHA-256:", error);
    }
  }
  return sha256Software(buffer);
}

/** SHA-256 of the whole buffer, computed synchronously in script. */
export function sha256Software(buffer: ArrayBuffer): string {
  return digestBytes(new Uint8Array(buffer));
}

/**
 * Full blocks are hashed straight from the input and only the last partial block is padded in a
 * small buffer of its own, so a digest of a large file never holds a second copy of it.
 */
function digestBytes(bytes: Uint8Array): string {
  const state = Int32Array.from(INITIAL_HASH);
  const fullBlocksEnd = bytes.length - (bytes.length % BLOCK_BYTES);
  compressBlocks(state, bytes, fullBlocksEnd);
  const tail = sha256PaddedTail(bytes.subarray(fullBlocksEnd), bytes.length);
  compressBlocks(state, tail, tail.length);
  let hex = "";
  for (let i = 0; i < 8; i++) hex += (state[i] >>> 0).toString(16).padStart(8, "0");
  return hex;
}

/**
 * The last one or two blocks of a message of `messageLength` bytes whose final partial block is
 * `tail` (fewer than 64 bytes): the tail, the 0x80 marker, zeros, and the length in bits as a
 * 64-bit big-endian number.
 */
export function sha256PaddedTail(tail: Uint8Array, messageLength: number): Uint8Array {
  if (tail.length !== messageLength % BLOCK_BYTES) {
    throw new RangeError(
      `tail of ${tail.length} bytes does not end a ${messageLength}-byte message`,
    );
  }
  const padded = new Uint8Array(tail.length + 9 <= BLOCK_BYTES ? BLOCK_BYTES : 2 * BLOCK_BYTES);
  padded.set(tail);
  padded[tail.length] = 0x80;
  // 8 × length exceeds 32 bits from 512 MiB on; split it before multiplying so that no step
  // relies on 32-bit arithmetic.
  const high = Math.floor(messageLength / 0x20000000);
  const low = (messageLength % 0x20000000) * 8;
  writeUint32BigEndian(padded, padded.length - 8, high);
  writeUint32BigEndian(padded, padded.length - 4, low);
  return padded;
}

function writeUint32BigEndian(bytes: Uint8Array, at: number, value: number): void {
  bytes[at] = value >>> 24;
  bytes[at + 1] = value >>> 16;
  bytes[at + 2] = value >>> 8;
  bytes[at + 3] = value;
}

function platformSubtle(): SubtleCrypto | undefined {
  if (typeof window === "undefined") return undefined;
  const subtle = window.crypto?.subtle;
  return typeof subtle?.digest === "function" ? subtle : undefined;
}

async function bytesOf(data: DigestInput): Promise<ArrayBuffer> {
  // A view may sit inside a larger buffer; only the bytes it shows belong to the message.
  if (ArrayBuffer.isView(data)) {
    return new Uint8Array(data.buffer, data.byteOffset, data.byteLength).slice().buffer;
  }
  if (data instanceof ArrayBuffer) return data;
  return readBlob(data);
}

function readBlob(blob: Blob): Promise<ArrayBuffer> {
  if (typeof blob.arrayBuffer === "function") return blob.arrayBuffer();
  // Older engines (and jsdom) have Blobs without arrayBuffer().
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

function bytesToHex(bytes: Uint8Array): string {
  let hex = "";
  for (const byte of bytes) hex += byte.toString(16).padStart(2, "0");
  return hex;
}
