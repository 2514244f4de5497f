// Lists the imports in src/ that cross from one folder to another and fails on any that points
// up the road. Each folder may use the ones before it, never the ones after it; the files at the
// top of src/ (the entry point) come last and may use everything.
//
// Tests (`*.test.ts(x)`) and their helpers (`*.testing.ts(x)`) are listed too, but an upward
// import in them does not fail: a test may wire the real later stage into what it checks (an
// intake engine test handing the engine the real page scan, to see the boxes real text gets).
// Product code never depends on a test file, so this opens no road for the product itself.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";

const ROAD = ["model", "foundation", "intake", "detection", "studio", "burn", "screens"];
const ENTRY = "(entry)";
const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const src = join(root, "src");

const isTest = (file) => /\.(test|testing)\.tsx?$/.test(file);

// Folders that import nothing from each other though the road would allow it, tests included.
// The burn gets what it uses of detection (the ink reach, the scanned open of its output) as
// arguments from the composition root in screens/services.ts, never by an import of its own.
const KEPT_APART = [{ from: "burn", to: "detection" }];

function sourceFiles(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.(ts|tsx|mts|js|mjs)$/.test(entry.name) ? [path] : [];
  });
}

/** The road folder a path under src/ belongs to; files at the top of src/ are the entry. */
function folderOf(path) {
  const parts = relative(src, path).split(sep);
  return parts.length === 1 ? ENTRY : parts[0];
}

const rank = (folder) => (folder === ENTRY ? ROAD.length : ROAD.indexOf(folder));

const crossings = new Map(); // "from → to" → count
const upward = [];
const upwardInTests = [];
const keptApart = [];
const unknown = new Set();

for (const file of sourceFiles(src)) {
  const from = folderOf(file);
  if (rank(from) < 0) unknown.add(from);
  const text = readFileSync(file, "utf8");
  const { importedFiles } = ts.preProcessFile(text, true, true);
  for (const { fileName, pos } of importedFiles) {
    if (!fileName.startsWith(".")) continue;
    const target = resolve(dirname(file), fileName);
    if (!target.startsWith(src + sep)) continue;
    const to = folderOf(target);
    if (to === from) continue;
    if (rank(to) < 0) unknown.add(to);
    const key = `${from} → ${to}`;
    crossings.set(key, (crossings.get(key) ?? 0) + 1);
    if (rank(to) > rank(from)) {
      const line = text.slice(0, pos).split("\n").length;
      const where = `${relative(root, file)}:${line} imports ${fileName}`;
      (isTest(file) ? upwardInTests : upward).push(where);
    }
    if (KEPT_APART.some((pair) => pair.from === from && pair.to === to)) {
      const line = text.slice(0, pos).split("\n").length;
      keptApart.push(`${relative(root, file)}:${line} imports ${fileName}`);
    }
  }
}

const order = (key) => key.split(" → ").map(rank);
const sorted = [...crossings].sort(([a], [b]) => {
  const [fa, ta] = order(a);
  const [fb, tb] = order(b);
  return fa - fb || ta - tb;
});
console.log(`Road: ${ROAD.join(" → ")} → ${ENTRY}`);
console.log("Imports across folders in src/:");
for (const [key, count] of sorted) {
  const [f, t] = order(key);
  console.log(`  ${key}: ${count}${t > f ? "  (up the road)" : ""}`);
}
if (upwardInTests.length > 0) {
  console.log(`Tests reaching up the road (allowed): ${upwardInTests.length}`);
  for (const where of upwardInTests) console.log(`  ${where}`);
}
if (unknown.size > 0) {
  console.error(`Folders not on the road: ${[...unknown].join(", ")} (add them to ROAD)`);
}
if (upward.length > 0) {
  console.error(`Imports up the road: ${upward.length}`);
  for (const where of upward) console.error(`  ${where}`);
}
if (keptApart.length > 0) {
  const pairs = KEPT_APART.map((pair) => `${pair.from} → ${pair.to}`).join(", ");
  console.error(`Imports between folders kept apart (${pairs}): ${keptApart.length}`);
  for (const where of keptApart) console.error(`  ${where}`);
}
process.exit(upward.length > 0 || unknown.size > 0 || keptApart.length > 0 ? 1 : 0);
