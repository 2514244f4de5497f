import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createServer, type ViteDevServer } from "vite";

/**
 * A Vite dev server on 127.0.0.1 that serves source modules to the browser, so front-end code
 * can be exercised in Chromium before any screen uses it. Nothing of it reaches dist/. Each
 * server has a dependency cache of its own: test files run in parallel, and two servers
 * optimising into one folder break each other's imports.
 */
export async function startDevServer(): Promise<{ server: ViteDevServer; url: string }> {
  const cacheDir = mkdtempSync(join(tmpdir(), "velmora-vite-"));
  const server = await createServer({
    logLevel: "error",
    cacheDir,
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false, ws: false },
    optimizeDeps: { noDiscovery: true, include: ["pdf-lib", "pdfjs-dist"] },
  });
  server.httpServer?.once("close", () => rmSync(cacheDir, { recursive: true, force: true }));
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("dev server has no port");
  return { server, url: `http://127.0.0.1:${address.port}` };
}

/**
 * Calls `name` of a module served by the dev server inside the page. The call is sent as text
 * because the test runner rewrites dynamic imports in functions it would otherwise serialise.
 */
export async function callInPage<T>(
  page: { evaluate(expression: string): Promise<unknown> },
  modulePath: string,
  name: string,
  ...args: unknown[]
): Promise<T> {
  const call = `import(${JSON.stringify(modulePath)}).then((m) => m[${JSON.stringify(name)}](...${JSON.stringify(args)}))`;
  return (await page.evaluate(call)) as T;
}
