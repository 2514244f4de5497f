import { resolve } from "node:path";
import { build, preview, type PreviewServer } from "vite";

export const HARNESS_OUT_DIR = "build/e2e-harness";
export const HARNESS_PAGE = "/e2e/harness/index.html";

/** Builds the harness page with the production configuration, outside dist/. */
export async function buildHarness(): Promise<void> {
  await build({
    configFile: resolve("vite.config.ts"),
    mode: "production",
    logLevel: "warn",
    build: {
      outDir: HARNESS_OUT_DIR,
      emptyOutDir: true,
      rolldownOptions: { input: { harness: resolve("e2e/harness/index.html") } },
    },
  });
}

/** Serves the built harness on 127.0.0.1 and yields its origin. */
export async function serveHarness(): Promise<{ origin: string; server: PreviewServer }> {
  const server = await preview({
    configFile: resolve("vite.config.ts"),
    logLevel: "warn",
    build: { outDir: HARNESS_OUT_DIR },
    preview: { host: "127.0.0.1", port: 0, strictPort: false },
  });
  const address = server.httpServer.address();
  if (!address || typeof address === "string") throw new Error("harness server has no port");
  return { origin: `http://127.0.0.1:${address.port}`, server };
}
