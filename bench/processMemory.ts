// The memory of every browser process this benchmark started: the proportional set size (shared
// pages split between the processes that map them) of each descendant of this process, summed,
// sampled until stopped. Linux only.
import { readdirSync, readFileSync } from "node:fs";

function childrenByParent(): Map<number, number[]> {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      // The command name is in parentheses and may hold blanks; the parent follows the state.
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent)!.push(Number(entry));
    } catch {
      // Gone meanwhile.
    }
  }
  return children;
}

function pssKB(pid: number): number {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/** The summed memory of all descendants of this process, in MB. */
export function descendantsMB(): number {
  const children = childrenByParent();
  let total = 0;
  const walk = (pid: number) => {
    for (const child of children.get(pid) ?? []) {
      total += pssKB(child);
      walk(child);
    }
  };
  walk(process.pid);
  return total / 1024;
}

/** Samples every `everyMs` until `stop`, which yields the highest sum seen, in MB. */
export function browserMemory(everyMs = 100): { stop: () => number } {
  let peak = descendantsMB();
  const timer = setInterval(() => (peak = Math.max(peak, descendantsMB())), everyMs);
  return {
    stop: () => {
      clearInterval(timer);
      return Math.max(peak, descendantsMB());
    },
  };
}
