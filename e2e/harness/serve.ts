import type { TestProject } from "vitest/node";
import { buildHarness, HARNESS_PAGE, serveHarness } from "./build";

// The modules under test are built once, with the production configuration, into a folder of
// their own, and served beside the production build for every end-to-end file.
export default async function serve(project: TestProject) {
  await buildHarness();
  const { origin, server } = await serveHarness();
  project.provide("harnessUrl", origin + HARNESS_PAGE);
  return async () => {
    await server.close();
  };
}

declare module "vitest" {
  export interface ProvidedContext {
    harnessUrl: string;
  }
}
