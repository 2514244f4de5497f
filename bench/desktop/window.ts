// The desktop window as the benchmark drives it: the probed host started in a home folder of its
// own under the benchmark's X display, the benchmark's page script given to it through the test
// probe, its reports read from standard output, and a file chosen in the real GTK file chooser
// with xdotool, as a user does (Browse Files, the path typed, Return).
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export interface PageConfig {
  burn?: boolean;
  reviewMs?: number;
  save?: boolean;
  resources?: boolean;
  attribute?: boolean;
}

export type Report = Record<string, unknown> & { kind: string; at: number; receivedAt: number };

const PAGE_SCRIPT = readFileSync(join(import.meta.dirname, "page.js"), "utf8");

/** The page script called with `config`, reporting through `send`. */
export function pageScriptCall(config: PageConfig, send: string): string {
  const body = PAGE_SCRIPT.trim().replace(/;$/, "");
  return `(${body}\n)(${JSON.stringify(config)}, ${send});`;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function xdotool(args: string[]): string {
  return execFileSync("xdotool", args, { encoding: "utf8" }).trim();
}

export class DesktopWindow {
  readonly home = mkdtempSync(join(tmpdir(), "velmora-bench-desktop-"));
  readonly downloads = join(this.home, "Downloads");
  readonly reports: Report[] = [];
  private readonly child: ChildProcess;
  private pending = "";
  private stderr = "";
  private waiters: (() => void)[] = [];

  /** `extraScript` runs in the page after the benchmark's page script, with `send` in scope. */
  constructor(
    binary: string,
    config: PageConfig,
    environment: Record<string, string> = {},
    extraScript = "",
  ) {
    mkdirSync(join(this.home, ".config"), { recursive: true });
    mkdirSync(this.downloads);
    writeFileSync(
      join(this.home, ".config/user-dirs.dirs"),
      `XDG_DOWNLOAD_DIR="${this.downloads}"\n`,
    );
    const script = `var send = function (kind, data) { report("bench-" + kind, data); };\n${pageScriptCall(config, "send")}\n${extraScript}`;
    this.child = spawn(binary, [], {
      env: {
        ...process.env,
        HOME: this.home,
        XDG_CONFIG_HOME: join(this.home, ".config"),
        XDG_DATA_HOME: join(this.home, ".local/share"),
        XDG_CACHE_HOME: join(this.home, ".cache"),
        GTK_A11Y: "none",
        NO_AT_BRIDGE: "1",
        VELMORA_TEST_PROBE: JSON.stringify({ script }),
        ...environment,
      },
      stdio: ["ignore", "pipe", "pipe"],
    });
    this.child.stdout!.on("data", (chunk: Buffer) => {
      const receivedAt = performance.now();
      this.pending += chunk.toString();
      let end: number;
      while ((end = this.pending.indexOf("\n")) >= 0) {
        const line = this.pending.slice(0, end);
        this.pending = this.pending.slice(end + 1);
        if (!line.startsWith("probe: ")) continue;
        try {
          this.reports.push({ ...JSON.parse(line.slice(7)), receivedAt });
        } catch {
          // a line the probe did not write whole
        }
      }
      for (const wake of this.waiters.splice(0)) wake();
    });
    this.child.stderr!.on("data", (chunk: Buffer) => {
      this.stderr = (this.stderr + chunk.toString()).slice(-20000);
    });
    this.child.on("exit", () => {
      for (const wake of this.waiters.splice(0)) wake();
    });
  }

  get pid(): number {
    return this.child.pid!;
  }

  /** The first report of `kind` (from `after` on in the list), once it came. */
  async waitFor(kind: string, timeoutMs: number, after = 0): Promise<Report> {
    const deadline = performance.now() + timeoutMs;
    for (;;) {
      const found = this.reports.slice(after).find((report) => report.kind === kind);
      if (found) return found;
      if (this.child.exitCode !== null || this.child.signalCode !== null)
        throw new Error(`the window ended before "${kind}":\n${this.stderr}`);
      const left = deadline - performance.now();
      if (left <= 0)
        throw new Error(
          `no "${kind}" from the window in ${timeoutMs} ms; reports: ${JSON.stringify(this.reports).slice(-2000)}\n${this.stderr.slice(-3000)}`,
        );
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, Math.min(left, 500));
        this.waiters.push(() => {
          clearTimeout(timer);
          resolve();
        });
      });
    }
  }

  private async visible(name: string, timeoutMs: number): Promise<string> {
    const deadline = performance.now() + timeoutMs;
    for (;;) {
      let found = "";
      try {
        found = xdotool([
          "search",
          "--all",
          "--onlyvisible",
          "--pid",
          String(this.pid),
          "--name",
          name,
        ]);
      } catch {
        // none yet: xdotool fails when it finds nothing
      }
      if (found) return found.split("\n")[0];
      if (performance.now() > deadline) throw new Error(`no window named ${name}`);
      await sleep(50);
    }
  }

  /**
   * Chooses `file` as a user does: a click on Browse Files at (`x`, `y`) in the page, then the
   * path typed into the GTK file chooser and Return. Settles with the benchmark's clock when the
   * Return was sent.
   */
  async choose(file: string, x: number, y: number): Promise<number> {
    const window = await this.visible("^Velmora Studio", 30000);
    xdotool(["mousemove", "--window", window, String(x), String(y), "click", "1"]);
    const dialog = await this.visible("^Select File", 30000);
    // Without a window manager nothing gives the chooser the keyboard.
    await sleep(300);
    xdotool(["windowfocus", "--sync", dialog]);
    xdotool(["key", "--delay", "50", "ctrl+l"]);
    await sleep(200);
    xdotool(["type", "--delay", "5", file]);
    await sleep(300);
    xdotool(["key", "Return"]);
    return performance.now();
  }

  async close(): Promise<void> {
    if (this.child.exitCode === null && this.child.signalCode === null) {
      const ended = new Promise((resolve) => this.child.once("exit", resolve));
      this.child.kill("SIGTERM");
      const timer = setTimeout(() => this.child.kill("SIGKILL"), 5000);
      await ended;
      clearTimeout(timer);
    }
    rmSync(this.home, { recursive: true, force: true });
  }
}
