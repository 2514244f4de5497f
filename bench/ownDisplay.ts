// The desktop benches open real windows: without a display they run again under an Xvfb of their
// own, large enough for the window at its usual size.
import { execFileSync } from "node:child_process";

/** True when this process had no display and has run the script again under Xvfb: it is done. */
export function ranUnderOwnDisplay(): boolean {
  if (process.env.DISPLAY) return false;
  execFileSync(
    "xvfb-run",
    [
      "-a",
      "-s",
      "-screen 0 1600x1200x24 -noreset",
      process.execPath,
      ...process.execArgv,
      ...process.argv.slice(1),
    ],
    { stdio: "inherit" },
  );
  return true;
}
