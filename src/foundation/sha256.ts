// SHA-256 fingerprints of the opened file and of the sanitized output. The page's own Web Crypto
// digest is used when it exists; the software digest stands in where it does not (pages served
// over plain http, old web views) so that a certificate always carries both digests.

import { sha256 } from "@noble/hashes/sha2.js";

export type DigestInput = Blob | Uint8Array | ArrayBuffer;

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

/**
 * SHA-256 of the whole buffer, computed synchronously in script. Full blocks are read straight
 * from the input, so a digest of a large file never holds a second copy of it.
 */
export function sha256Software(buffer: ArrayBuffer): string {
  return bytesToHex(sha256(new Uint8Array(buffer)));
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
