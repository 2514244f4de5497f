import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";

// End-to-end tests: the production build served on 127.0.0.1, driven in Debian's Chromium.
// The harness page (e2e/harness) is built beside it, outside dist/, to reach modules directly.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    globalSetup: ["e2e/support/globalSetup.ts"],
    // Guards against a hang, not bounds on speed: a test may take minutes on a busy machine.
    testTimeout: 180_000,
    hookTimeout: 120_000,
    // Each worker drives a Chromium of its own, several processes busy at once: one worker for
    // every two cores this process may run on, at most four.
    maxWorkers: Math.max(1, Math.min(4, Math.floor(availableParallelism() / 2))),
  },
});
