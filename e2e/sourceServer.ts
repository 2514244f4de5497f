import { readFileSync } from "node:fs";
import { basename, join } from "node:path";
import { createServer, type ViteDevServer } from "vite";
import { pdfFontData } from "../scripts/pdfFontData.ts";

/**
 * A Vite dev server on 127.0.0.1 that serves the source modules, so a browser test can
 * `import("/src/...")` parts that no screen uses yet. It writes nothing into dist/.
 */
export async function startSourceServer(
  options: { fixtureDir?: string } = {},
): Promise<{ url: string; close: () => Promise<void> }> {
  const server: ViteDevServer = await createServer({
    configFile: false,
    root: process.cwd(),
    appType: "custom",
    logLevel: "error",
    server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false, ws: false },
    optimizeDeps: { include: ["heic2any"] },
    plugins: [
      pdfFontData(),
      {
        name: "blank-page",
        configureServer(dev) {
          dev.middlewares.use("/blank.html", (_request, response) => {
            response.setHeader("content-type", "text/html");
            response.end("<!doctype html><meta charset=utf-8><title>intake</title>");
          });
          const { fixtureDir } = options;
          if (fixtureDir) {
            dev.middlewares.use("/fixtures/", (request, response) => {
              const name = basename(decodeURIComponent(request.url ?? ""));
              response.setHeader("content-type", "application/octet-stream");
              response.end(readFileSync(join(fixtureDir, name)));
            });
          }
        },
      },
    ],
  });
  await server.listen();
  const address = server.httpServer?.address();
  if (!address || typeof address === "string") throw new Error("source server has no port");
  return { url: `http://127.0.0.1:${address.port}`, close: () => server.close() };
}
