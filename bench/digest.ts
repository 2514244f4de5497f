// Times the software SHA-256 (@noble/hashes, used where Web Crypto is missing) on a 64 MiB
// buffer against node:crypto in the same run, and checks that it holds no copy of its input.
//   npm run bench:digest

import { createHash, randomFillSync } from "node:crypto";
import { sha256Software } from "../src/foundation/sha256";

const SIZE = 64 * 1024 * 1024;
const RUNS = 5;

const input = new Uint8Array(SIZE);
for (let at = 0; at < SIZE; at += 65536) randomFillSync(input.subarray(at, at + 65536));

const mbPerSecond = (ms: number) => SIZE / 1e6 / (ms / 1000);

function time(digest: () => string): { ms: number; hex: string } {
  const start = performance.now();
  const hex = digest();
  return { ms: performance.now() - start, hex };
}

const expected = createHash("sha256").update(input).digest("hex");

// Memory held outside the JavaScript heap (array buffers) while the software digest runs: a
// copy of the input would add 64 MiB here.
const buffersBefore = process.memoryUsage().arrayBuffers;
const first = time(() => sha256Software(input.buffer));
const buffersGrowth = process.memoryUsage().arrayBuffers - buffersBefore;
if (first.hex !== expected) throw new Error(`software digest ${first.hex} != ${expected}`);

const software: number[] = [first.ms];
const platform: number[] = [];
for (let run = 1; run < RUNS; run++) {
  const ours = time(() => sha256Software(input.buffer));
  if (ours.hex !== expected) throw new Error("software digest changed between runs");
  software.push(ours.ms);
  platform.push(time(() => createHash("sha256").update(input).digest("hex")).ms);
}
const best = (times: number[]) => Math.min(...times);
const warmSoftware = best(software.slice(1));
const warmPlatform = best(platform);

console.log(`SHA-256 of ${SIZE / 1024 / 1024} MiB, best of ${RUNS - 1} warm runs`);
console.log(
  `  software, first call  ${mbPerSecond(first.ms).toFixed(0)} MB/s (engine still warming up)`,
);
console.log(`  software              ${mbPerSecond(warmSoftware).toFixed(0)} MB/s`);
console.log(`  node:crypto           ${mbPerSecond(warmPlatform).toFixed(0)} MB/s`);
console.log(`  software speed ÷ node:crypto speed ${(warmPlatform / warmSoftware).toFixed(3)}`);
console.log(
  `  array-buffer growth during the first call: ${(buffersGrowth / 1024).toFixed(1)} KiB`,
);
