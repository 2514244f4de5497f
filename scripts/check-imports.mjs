// Lists the imports in src/ that cross from one folder to another and fails on any that points
// up the road. Each folder may use the ones before it, never the ones after it; the files at the
// top of src/ (the entry point) come last and may use everything.
//
// Tests (`*.test.ts(x)`) and their helpers (`*.testing.ts(x)`) are listed too, but an upward
// import in them does not fail: a test may wire the real later stage into what it checks (an
// intake engine test handing the engine the real page scan, to see the boxes real text gets).
// Product code never depends on a test file, so this opens no road for the product itself.
//
// Two more checks fail for tests and product alike. The pdf.js engine keeps its rooms private:
// from outside src/intake/pdfjs/, the only file under it an import may name is its index.ts.
// And no files in src/ import one another in a circle, type-only imports counted too.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";

const ROAD = ["model", "foundation", "intake", "detection", "studio", "burn", "screens"];
const ENTRY = "(entry)";
const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const src = join(root, "src");

const door = {
  room: join(src, "intake", "pdfjs"),
  index: join(src, "intake", "pdfjs", "index.ts"),
};

const isTest = (file) => /\.(test|testing)\.tsx?$/.test(file);

// Folders that import nothing from each other though the road would allow it, tests included.
// The burn stands on intake alone: it gets what it uses of detection (the ink reach, the scanned
// open of its output) as arguments from the composition root in screens/services.ts, and the
// records it shares with the studio store live in model/; screens/storeBurn.ts runs it for the store.
const KEPT_APART = [
  { from: "burn", to: "detection" },
  { from: "burn", to: "studio" },
];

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

const isFile = (path) => existsSync(path) && statSync(path).isFile();

/** The file an import of `target` (a path without or with its extension) loads, if it is one. */
function resolveImport(target) {
  const tries = [
    target,
    ...["ts", "tsx"].flatMap((ext) => [`${target}.${ext}`, join(target, `index.${ext}`)]),
  ];
  return tries.find(isFile);
}

const inRoom = (path, room) => path.startsWith(room + sep);

/** The circles in a graph of files (Tarjan's strongly connected components), each as a path. */
function circles(graph) {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  let next = 0;
  const visit = (node) => {
    index.set(node, next);
    low.set(node, next++);
    stack.push(node);
    onStack.add(node);
    for (const to of graph.get(node) ?? []) {
      if (!index.has(to)) {
        visit(to);
        low.set(node, Math.min(low.get(node), low.get(to)));
      } else if (onStack.has(to)) {
        low.set(node, Math.min(low.get(node), index.get(to)));
      }
    }
    if (low.get(node) !== index.get(node)) return;
    const component = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      component.push(member);
    } while (member !== node);
    const members = new Set(component);
    if (component.length > 1 || graph.get(node)?.has(node)) found.push(circleIn(graph, members));
  };
  for (const node of [...graph.keys()].sort()) if (!index.has(node)) visit(node);
  return found;
}

/** One circle through the first (by name) file of a strongly connected set of files. */
function circleIn(graph, members) {
  const start = [...members].sort()[0];
  const path = [start];
  const seen = new Set([start]);
  const walk = (node) => {
    for (const to of [...(graph.get(node) ?? [])].sort()) {
      if (!members.has(to)) continue;
      if (to === start) return true;
      if (seen.has(to)) continue;
      seen.add(to);
      path.push(to);
      if (walk(to)) return true;
      path.pop();
    }
    return false;
  };
  walk(start);
  return [...path, start];
}

const crossings = new Map(); // "from → to" → count
const upward = [];
const upwardInTests = [];
const keptApart = [];
const unknown = new Set();
const throughSideDoor = [];
const graph = new Map(); // file → the files in src/ it imports

for (const file of sourceFiles(src)) {
  const from = folderOf(file);
  if (rank(from) < 0) unknown.add(from);
  const text = readFileSync(file, "utf8");
  const { importedFiles } = ts.preProcessFile(text, true, true);
  for (const { fileName, pos } of importedFiles) {
    if (!fileName.startsWith(".")) continue;
    const target = resolve(dirname(file), fileName);
    if (!target.startsWith(src + sep)) continue;
    const loaded = resolveImport(target);
    if (loaded) {
      if (!graph.has(file)) graph.set(file, new Set());
      graph.get(file).add(loaded);
    }
    if (inRoom(target, door.room) && !inRoom(file, door.room) && loaded !== door.index) {
      const line = text.slice(0, pos).split("\n").length;
      throughSideDoor.push(`${relative(root, file)}:${line} imports ${fileName}`);
    }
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
const roomName = `${relative(root, door.room)}/`;
console.log(
  `Imports into ${roomName} from outside it, past its index.ts: ${throughSideDoor.length}`,
);
const circlesFound = circles(graph);
console.log(`Import circles in src/ (type-only imports counted): ${circlesFound.length}`);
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
if (throughSideDoor.length > 0) {
  console.error(`Imports past ${roomName}index.ts: ${throughSideDoor.length}`);
  for (const where of throughSideDoor) console.error(`  ${where}`);
}
if (circlesFound.length > 0) {
  console.error(`Import circles: ${circlesFound.length}`);
  for (const circle of circlesFound) {
    console.error(`  ${circle.map((file) => relative(root, file)).join(" → ")}`);
  }
}
const failed =
  upward.length + unknown.size + keptApart.length + throughSideDoor.length + circlesFound.length;
process.exit(failed > 0 ? 1 : 0);
