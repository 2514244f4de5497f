import { defineConfig } from "vitest/config";
import { pdfFontData } from "./scripts/pdfFontData.ts";

// Unit tests: pure modules in Node, components in jsdom (per-file `@vitest-environment jsdom`).
export default defineConfig({
  // The engine imports the font data addresses the build provides.
  plugins: [pdfFontData()],
  test: {
    include: ["src/**/*.test.{ts,tsx}", "native/shell/page/*.test.ts"],
    environment: "node",
    // The default five seconds is a speed bound that a busy machine breaks; this guards a hang.
    testTimeout: 60_000,
  },
});
