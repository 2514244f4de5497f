// Prints "suite passed failed" from a Vitest JSON report; a missing or empty report is a failure.
import { readFileSync } from "node:fs";

const [suite, file] = process.argv.slice(2);
try {
  const report = JSON.parse(readFileSync(file, "utf8"));
  const failed = report.numFailedTests + (report.success || report.numFailedTests ? 0 : 1);
  const passed = report.numPassedTests;
  console.log(`${suite} ${passed} ${passed + failed === 0 ? 1 : failed}`);
} catch {
  console.log(`${suite} 0 1`);
}
