// Cold start to first paint, resident memory and binary size of the desktop host, beside a bare
// WebKitGTK launcher that loads the same front end from file://.
//   npm run bench:native        (builds what it needs; runs under its own Xvfb)

import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { ranUnderOwnDisplay } from "./ownDisplay";
import { median } from "./stats";

const RUNS = 10;
const root = join(import.meta.dirname, "..");
const out = join(root, "bench", "out", "native");
const nativeBuild = join(root, "build", "native");

function run(command: string, args: string[], cwd = root) {
  execFileSync(command, args, { cwd, stdio: ["ignore", "ignore", "inherit"] });
}

function folderBytes(folder: string): number {
  let total = 0;
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    total += entry.isDirectory() ? folderBytes(path) : statSync(path).size;
  }
  return total;
}

// Resident memory of a process and of every process below it (WebKit's web and network
// processes), in KiB.
function residentKiB(pid: number): { own: number; withChildren: number } {
  const parents = new Map<number, number>();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(name), Number(fields[1]));
    } catch {
      // the process ended meanwhile
    }
  }
  const rss = (id: number) => {
    try {
      const match = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${id}/status`, "utf8"));
      return match ? Number(match[1]) : 0;
    } catch {
      return 0;
    }
  };
  const family = [pid];
  for (let i = 0; i < family.length; i++)
    for (const [child, parent] of parents) if (parent === family[i]) family.push(child);
  return { own: rss(pid), withChildren: family.reduce((sum, id) => sum + rss(id), 0) };
}

interface Sample {
  firstPaintMs: number;
  ownKiB: number;
  totalKiB: number;
}

// One cold start: a fresh home folder (no caches, no storage), time from spawn to the page's
// first-paint report, then memory once the start screen has settled.
function coldStart(binary: string, args: string[], env: Record<string, string>): Promise<Sample> {
  const home = mkdtempSync(join(tmpdir(), "velmora-bench-"));
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const child = spawn(binary, args, {
      env: {
        ...process.env,
        ...env,
        HOME: home,
        XDG_CONFIG_HOME: join(home, ".config"),
        XDG_DATA_HOME: join(home, ".local/share"),
        XDG_CACHE_HOME: join(home, ".cache"),
        VELMORA_TEST_PROBE: "{}",
        NO_AT_BRIDGE: "1",
      },
      stdio: ["ignore", "pipe", "ignore"],
    });
    let firstPaintMs = -1;
    let buffered = "";
    const timer = setTimeout(() => child.kill("SIGKILL"), 30000);
    child.stdout.on("data", (chunk: Buffer) => {
      buffered += chunk.toString();
      if (firstPaintMs < 0 && buffered.includes('"kind":"first-paint"')) {
        firstPaintMs = performance.now() - started;
        setTimeout(() => {
          const memory = residentKiB(child.pid!);
          child.kill("SIGTERM");
          resolve({ firstPaintMs, ownKiB: memory.own, totalKiB: memory.withChildren });
        }, 1500);
      }
    });
    child.on("exit", () => {
      clearTimeout(timer);
      rmSync(home, { recursive: true, force: true });
      if (firstPaintMs < 0) reject(new Error(`${binary} ended before its first paint`));
    });
  });
}

// A web process now and then dies during start-up under Xvfb; such a run is repeated once and
// counted, rather than ending the benchmark.
let restarted = 0;
async function withRetry(start: () => Promise<Sample>): Promise<Sample> {
  try {
    return await start();
  } catch {
    restarted++;
    return start();
  }
}

async function main() {
  if (ranUnderOwnDisplay()) return;
  run("npm", ["run", "--silent", "build"]);
  run("cmake", ["-S", "native", "-B", nativeBuild, "-DCMAKE_BUILD_TYPE=Release"]);
  run("cmake", ["--build", nativeBuild, "-j4"]);
  // The file:// reference needs addresses relative to the page.
  const fileDist = join(out, "dist-file");
  run("npx", [
    "vite",
    "build",
    "--base",
    "./",
    "--outDir",
    fileDist,
    "--emptyOutDir",
    "--logLevel",
    "error",
  ]);
  // The native build makes both programs: the host with the test probe built in (the shipped
  // one has none), and the bare launcher with the same probe.
  const bare = join(nativeBuild, "tests", "velmora-bare-launcher");
  const studio = join(nativeBuild, "velmora-studio");
  const probed = join(nativeBuild, "tests", "velmora-studio-probed");
  const samples = { host: [] as Sample[], bare: [] as Sample[] };
  for (let i = 0; i < RUNS; i++) {
    // Alternate, so that drift in the machine's load touches both alike.
    samples.host.push(await withRetry(() => coldStart(probed, [], {})));
    samples.bare.push(await withRetry(() => coldStart(bare, [join(fileDist, "index.html")], {})));
  }
  const summary = (list: Sample[]) => ({
    paint: median(list.map((s) => s.firstPaintMs)),
    own: median(list.map((s) => s.ownKiB)),
    total: median(list.map((s) => s.totalKiB)),
  });
  const ours = summary(samples.host);
  const reference = summary(samples.bare);
  const mib = (kib: number) => (kib / 1024).toFixed(1);

  console.log("host: velmora-studio (test build with the probe)");
  if (restarted)
    console.log(`(${restarted} run(s) ended before the first paint and were repeated)`);
  console.log(`cold start to first paint, median of ${RUNS}:`);
  console.log(
    `  host ${ours.paint.toFixed(0)} ms, bare launcher ${reference.paint.toFixed(0)} ms, ratio ${(ours.paint / reference.paint).toFixed(2)} (target at most 1.05)`,
  );
  console.log(`resident memory after the start screen (host process / with WebKit's processes):`);
  console.log(
    `  host ${mib(ours.own)} / ${mib(ours.total)} MiB, bare ${mib(reference.own)} / ${mib(reference.total)} MiB, ratio ${(ours.own / reference.own).toFixed(2)} / ${(ours.total / reference.total).toFixed(2)} (target at most 1.05)`,
  );
  const stripped = join(out, "velmora-studio.stripped");
  run("strip", ["-o", stripped, studio]);
  const dist = folderBytes(join(root, "dist"));
  console.log(
    `binary size: ${statSync(studio).size} bytes (${statSync(stripped).size} stripped) beside dist/ ${dist} bytes, ratio ${(statSync(stripped).size / dist).toFixed(2)} (target below 1)`,
  );
}

await main();
