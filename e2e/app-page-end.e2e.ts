import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { baseUrl, browserForTests } from "./browser";
import { dropFile, finish, openApp, waitForStudio, type AppSession } from "./appSession";

// The desktop shell starts the page again at `?ended=crashed` after its web process died under a
// file. Here the page is left for that address while the file is open, as the shell's reload
// leaves it: local storage is all that goes across.

const browser = browserForTests();
const RETRY = "The page stopped unexpectedly while handling it. Please try again.";
const twice = (name: string) =>
  `"${name}" stopped the page twice while it was being handled, so it was not opened again. This file cannot be handled here.`;

const photo = (colour: string) =>
  execFileSync("/usr/bin/convert", ["-size", "160x120", `xc:${colour}`, "jpg:-"]);

/** The file is open in the studio when the page ends; what the restarted page says of it. */
async function pageEndsUnder(session: AppSession, name: string, bytes: Buffer): Promise<string> {
  const { page } = session;
  await dropFile(page, name, "image/jpeg", bytes);
  await waitForStudio(page);
  await page.goto(baseUrl() + "/?ended=crashed");
  const notice = page.getByTestId("page-end-notice");
  await notice.getByText("The last file could not be handled.").waitFor();
  return (await notice.locator("p").nth(1).innerText()).trim();
}

describe("the start screen after a file stopped the page", () => {
  it("invites a retry the first time, names the file the second, and invites one for the next file", async () => {
    const session = await openApp(browser);
    const scan = photo("#c03030");
    expect(await pageEndsUnder(session, "scan.jpg", scan)).toBe(RETRY);
    expect(await pageEndsUnder(session, "scan.jpg", scan)).toBe(twice("scan.jpg"));
    expect(await pageEndsUnder(session, "other.jpg", photo("#3030c0"))).toBe(RETRY);

    // A file the studio closed before the page ended is not blamed for it.
    const { page } = session;
    await dropFile(page, "scan.jpg", "image/jpeg", scan);
    await waitForStudio(page);
    await page.getByTitle("Open another file").click();
    await page.getByTestId("drop-zone").waitFor();
    await page.goto(baseUrl() + "/?ended=crashed");
    await page.getByTestId("page-end-notice").getByText(RETRY).waitFor();
    await finish(session);
  });
});
