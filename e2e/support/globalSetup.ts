import type { TestProject } from "vitest/node";
import { HARNESS_OUT_DIR, HARNESS_PAGE, servePage } from "./pageServer";

// Served once for every end-to-end file: the production build (the test script builds it first)
// and the harness page, built with the production configuration beside it to reach modules
// directly.
export default async function setup(project: TestProject) {
  const [app, harness] = await Promise.all([
    servePage({ kind: "dist" }),
    servePage({ kind: "built", page: HARNESS_PAGE, outDir: HARNESS_OUT_DIR }),
  ]);
  project.provide("baseUrl", app.origin);
  project.provide("harnessUrl", harness.url);
  return async () => {
    await Promise.all([app.close(), harness.close()]);
  };
}

declare module "vitest" {
  export interface ProvidedContext {
    baseUrl: string;
    harnessUrl: string;
  }
}
