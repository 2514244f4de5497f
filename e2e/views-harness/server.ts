import { createServer, type ViteDevServer } from "vite";

/**
 * A Vite dev server on 127.0.0.1 for the views harness page. The harness is not part of the
 * production build: only index.html is built into dist/.
 */
export async function startHarnessServer(): Promise<{ url: string; server: ViteDevServer }> {
  const server = await createServer({
    configFile: "vite.config.ts",
    logLevel: "error",
    cacheDir: "node_modules/.vite-views-harness",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false, ws: false },
    optimizeDeps: {
      entries: ["e2e/views-harness/index.html"],
      include: ["react", "react-dom", "react-dom/client", "react/jsx-dev-runtime", "lucide-react"],
    },
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("harness server has no port");
  return { url: `http://127.0.0.1:${address.port}/e2e/views-harness/index.html`, server };
}
