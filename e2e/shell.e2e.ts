import { describe, expect, it } from "vitest";
import { baseUrl, browserForTests, openIsolatedPage } from "./browser";

describe("page shell", () => {
  const browser = browserForTests();

  it("loads from 127.0.0.1 and mounts the application into #root", async () => {
    const { page, foreignRequests, pageErrors } = await openIsolatedPage(browser);
    await page.goto(baseUrl());
    await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
    expect(await page.title()).toContain("Velmora Studio");
    expect(pageErrors).toEqual([]);
    expect(foreignRequests).toEqual([]);
  });
});
