// One file holding many small ones: pdf.js asks for its CMaps and standard fonts one by one,
// and the front end ships each family of them as a single file read once.
//
// Layout: "VPK1", the index length as a 32-bit little-endian number, the index as UTF-8 JSON
// (a list of [name, offset, length], offsets counted from the end of the index), then the data.

const MAGIC = "VPK1";
const HEADER_BYTES = 8;

type IndexEntry = [name: string, offset: number, length: number];

export function writePack(
  files: readonly (readonly [string, Uint8Array])[],
): Uint8Array<ArrayBuffer> {
  const index: IndexEntry[] = [];
  let offset = 0;
  for (const [name, bytes] of files) {
    index.push([name, offset, bytes.length]);
    offset += bytes.length;
  }
  const indexBytes = new TextEncoder().encode(JSON.stringify(index));
  const pack = new Uint8Array(HEADER_BYTES + indexBytes.length + offset);
  pack.set(new TextEncoder().encode(MAGIC), 0);
  new DataView(pack.buffer).setUint32(4, indexBytes.length, true);
  pack.set(indexBytes, HEADER_BYTES);
  let at = HEADER_BYTES + indexBytes.length;
  for (const [, bytes] of files) {
    pack.set(bytes, at);
    at += bytes.length;
  }
  return pack;
}

/** The files of a pack by name, as views into its bytes; throws on anything else. */
export function readPack(pack: Uint8Array): Map<string, Uint8Array> {
  const fail = (why: string): never => {
    throw new Error(`Not a font data pack: ${why}`);
  };
  if (pack.length < HEADER_BYTES) fail("too short");
  if (new TextDecoder().decode(pack.subarray(0, 4)) !== MAGIC) fail("wrong signature");
  const indexLength = new DataView(pack.buffer, pack.byteOffset, pack.byteLength).getUint32(
    4,
    true,
  );
  const dataStart = HEADER_BYTES + indexLength;
  if (dataStart > pack.length) fail("index runs past the end");
  let index: unknown;
  try {
    index = JSON.parse(new TextDecoder().decode(pack.subarray(HEADER_BYTES, dataStart)));
  } catch {
    fail("unreadable index");
  }
  if (!Array.isArray(index)) fail("unreadable index");
  const files = new Map<string, Uint8Array>();
  for (const entry of index as unknown[]) {
    const [name, offset, length] = Array.isArray(entry) ? entry : [];
    if (
      typeof name !== "string" ||
      !Number.isInteger(offset) ||
      !Number.isInteger(length) ||
      offset < 0 ||
      length < 0 ||
      dataStart + offset + length > pack.length
    ) {
      fail(`bad entry ${JSON.stringify(entry)}`);
    }
    files.set(name, pack.subarray(dataStart + offset, dataStart + offset + length));
  }
  return files;
}
