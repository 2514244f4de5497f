import { describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import { finish, openApp, sha256, waitForStudio } from "./appSession";

// A phone-sized window: the action bar at the bottom, the assistant as a drawer, the result as a
// sheet on the bottom edge.

const browser = browserForTests();

describe("a 390 by 844 window", () => {
  it("works the sample through the mobile bar, the drawer and the bottom sheet", async () => {
    const session = await openApp(browser, { width: 390, height: 844 });
    const { page } = session;
    await page.getByRole("button", { name: "Try Sample Document" }).click();
    await waitForStudio(page);

    const bar = page.getByTestId("mobile-action-bar");
    expect(await bar.isVisible()).toBe(true);
    const barBox = (await bar.boundingBox())!;
    expect(barBox.y + barBox.height).toBeCloseTo(844, 0);
    // The wide layout's document name and zoom group are not shown.
    expect(await page.getByTitle("Zoom In").isVisible()).toBe(false);
    expect(await page.getByText("4 of 4 suggestions active").count()).toBe(0);

    await bar.getByTitle("Redaction Assistant").click();
    const drawer = page.getByTestId("assistant-drawer");
    await drawer.getByText("4 of 4 suggestions active").waitFor();
    await drawer.getByText("Corporate Credit Card").click();
    // Choosing a box closes the drawer so that the box is in view.
    await drawer.waitFor({ state: "detached" });

    await bar.getByTitle("Redaction Assistant").click();
    await page.getByTestId("assistant-drawer").getByTitle("Close Assistant").click();
    await page.getByTestId("assistant-drawer").waitFor({ state: "detached" });

    await bar.getByRole("button", { name: "Burn (4)" }).click();
    await bar.getByRole("button", { name: "Burned ✓" }).waitFor();
    await bar.getByTitle("Export & Share Sanitized File").click();
    const card = page.getByRole("dialog");
    await card.getByText("Document Cryptographically Sanitized").waitFor();
    const sheet = (await card.boundingBox())!;
    expect(sheet.x).toBe(0);
    expect(sheet.width).toBe(390);
    expect(sheet.y + sheet.height).toBeCloseTo(844, 0);
    const corners = await card.evaluate((element) => {
      const style = getComputedStyle(element);
      return [style.borderTopLeftRadius, style.borderBottomLeftRadius];
    });
    expect(corners[0]).not.toBe("0px");
    expect(corners[1]).toBe("0px");

    // Both buttons rows fit the sheet and the save still hands out the shown file.
    const shown = (await page.getByTestId("sanitized-sha256").innerText()).trim();
    const save = card.getByRole("button", { name: "Save Image" });
    const saveBox = (await save.boundingBox())!;
    expect(saveBox.x + saveBox.width).toBeLessThanOrEqual(390);
    await save.click();
    expect(sha256((await session.nextDownload()).bytes)).toBe(shown);
    await finish(session);
  });
});
