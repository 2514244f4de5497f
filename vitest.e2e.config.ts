import { defineConfig } from "vitest/config";

// End-to-end tests: the production build served on 127.0.0.1, driven in Debian's Chromium.
// The harness page (e2e/harness) is built beside it, outside dist/, to reach modules directly.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    environment: "node",
    globalSetup: ["e2e/support/globalSetup.ts"],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    maxWorkers: 4,
  },
});
