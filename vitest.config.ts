import { defineConfig } from "vitest/config";

// Unit tests: pure modules in Node, components in jsdom (per-file `@vitest-environment jsdom`).
export default defineConfig({
  test: {
    include: ["src/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
