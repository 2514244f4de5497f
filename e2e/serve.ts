import { existsSync } from "node:fs";
import { preview } from "vite";
import type { TestProject } from "vitest/node";

// Serves the production build once for every end-to-end file; the test script builds it first.
export default async function serve(project: TestProject) {
  if (!existsSync("dist/index.html")) {
    throw new Error("dist/ is missing: run `npm run build` before the end-to-end tests");
  }
  const server = await preview({ preview: { host: "127.0.0.1", port: 0, strictPort: false } });
  const address = server.httpServer.address();
  if (!address || typeof address === "string") throw new Error("preview server has no port");
  project.provide("baseUrl", `http://127.0.0.1:${address.port}`);
  return async () => {
    await server.close();
  };
}

declare module "vitest" {
  export interface ProvidedContext {
    baseUrl: string;
  }
}
