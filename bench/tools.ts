// The command-line tools the application's figures are set beside, timed on the same files.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { join } from "node:path";

/** Milliseconds one run of `command` takes, its output thrown away. */
export function timedTool(command: string, args: string[]): number {
  const started = performance.now();
  execFileSync(command, args, { stdio: "ignore", maxBuffer: 256 * 1024 * 1024 });
  return performance.now() - started;
}

/** Milliseconds the tools take to burn `file` as the application does: `pdftoppm -r 144` + `img2pdf`. */
export function toolsBurnMs(file: string, work: string): number {
  const dir = mkdtempSync(join(work, "tools-"));
  try {
    const started = performance.now();
    execFileSync("pdftoppm", ["-r", "144", "-png", file, join(dir, "page")]);
    const pngs = readdirSync(dir)
      .filter((name) => name.endsWith(".png"))
      .sort()
      .map((name) => join(dir, name));
    execFileSync("img2pdf", [...pngs, "-o", join(dir, "out.pdf")]);
    return performance.now() - started;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
