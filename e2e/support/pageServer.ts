import { existsSync, mkdtempSync, rmSync } from "node:fs";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { build, createServer, preview } from "vite";

/** How a test page reaches the browser. Every server listens on 127.0.0.1 on a free port. */
export type PageSource =
  /** The production build in dist/, as `npm run build` left it. */
  | { kind: "dist" }
  /** One page built with the production configuration into a folder of its own, outside dist/. */
  | { kind: "built"; page: string; outDir: string }
  /**
   * The source modules through a dev server, so that a page can `import("/src/...")` what no
   * built page carries. The page defaults to a blank one.
   */
  | { kind: "source"; page?: string };

export interface PageServer {
  origin: string;
  /** The page's address. */
  url: string;
  close: () => Promise<void>;
}

/** The test harness page (e2e/harness) and where the browser suites build it. */
export const HARNESS_PAGE = "e2e/harness/index.html";
export const HARNESS_OUT_DIR = "build/e2e-harness";

const CONFIG_FILE = resolve("vite.config.ts");
const BLANK_PAGE = "e2e/support/blank.html";
const LISTEN = { host: "127.0.0.1", port: 0, strictPort: false } as const;

/**
 * Every dependency a source module can pull in that has to be bundled before a browser can load
 * it. Discovery stays off: a dependency found while a test runs would make the server
 * re-optimise and reload the page under the test.
 */
const PREBUNDLED = [
  "react",
  "react-dom",
  "react-dom/client",
  "react/jsx-dev-runtime",
  "lucide-react",
  "pdf-lib",
  "pdfjs-dist",
  "heic2any",
];

export async function servePage(source: PageSource): Promise<PageServer> {
  switch (source.kind) {
    case "dist":
      if (!existsSync("dist/index.html")) {
        throw new Error("dist/ is missing: run `npm run build` before serving it");
      }
      return servePreview("dist", "");
    case "built":
      await buildPage(source.page, source.outDir);
      return servePreview(source.outDir, source.page);
    case "source":
      return serveSource(source.page ?? BLANK_PAGE);
  }
}

async function buildPage(page: string, outDir: string): Promise<void> {
  await build({
    configFile: CONFIG_FILE,
    mode: "production",
    logLevel: "warn",
    build: {
      outDir,
      emptyOutDir: true,
      // The entry chunk is named after the page's folder ("harness-….js").
      rolldownOptions: { input: { [basename(dirname(page))]: resolve(page) } },
    },
  });
}

async function servePreview(outDir: string, page: string): Promise<PageServer> {
  const server = await preview({
    configFile: CONFIG_FILE,
    logLevel: "warn",
    build: { outDir },
    preview: LISTEN,
  });
  const origin = originOf(server.httpServer.address());
  return { origin, url: `${origin}/${page}`, close: () => server.close() };
}

/**
 * Each dev server has a dependency cache of its own: test files run in parallel, and two servers
 * optimising into one folder break each other's imports.
 */
async function serveSource(page: string): Promise<PageServer> {
  const cacheDir = mkdtempSync(join(tmpdir(), "velmora-vite-"));
  const server = await createServer({
    configFile: CONFIG_FILE,
    logLevel: "error",
    cacheDir,
    server: { ...LISTEN, hmr: false, ws: false },
    optimizeDeps: { noDiscovery: true, include: PREBUNDLED },
  });
  try {
    await server.listen();
  } catch (error) {
    await server.close();
    rmSync(cacheDir, { recursive: true, force: true });
    throw error;
  }
  const origin = originOf(server.httpServer?.address());
  return {
    origin,
    url: `${origin}/${page}`,
    close: async () => {
      await server.close();
      rmSync(cacheDir, { recursive: true, force: true });
    },
  };
}

function originOf(address: AddressInfo | string | null | undefined): string {
  if (!address || typeof address === "string") throw new Error("the page server has no port");
  return `http://127.0.0.1:${address.port}`;
}

/**
 * Calls `name` of a module served by a source server inside the page. The call is sent as text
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
