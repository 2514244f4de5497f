// Detection reads only a PDF's text layer. A page with no text (a bare scan), one whose font maps
// every glyph to one letter (an SSN drawn plainly reads "AAAAAAAAAAA") or one whose only text is
// invisible is named in the studio, in the review panel and in the result dialog, so that the
// user reviews it by eye; a page read normally carries no such notice.
import { execFileSync } from "node:child_process";
import { PDFDocument, PDFName, StandardFonts } from "pdf-lib";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { dropFile, finish, openApp, waitForStudio } from "./appSession";
import { browserForTests } from "./browser";

const browser = browserForTests();

/** A grey photo-like picture, as a scanner would leave a page. */
const scanPng = () =>
  execFileSync("/usr/bin/convert", ["-size", "300x200", "plasma:gray-white", "png:-"]);

type PageKind = "text" | "picture" | "one-letter" | "invisible";

/**
 * One Letter page of each kind: ordinary text with an SSN, a picture only, the SSN in a font
 * whose text map sends every code to "A", and the SSN drawn invisibly over a picture.
 */
async function documentOf(kinds: PageKind[]): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const plain = await pdf.embedFont(StandardFonts.Helvetica);
  const lying = await pdf.embedFont(StandardFonts.Helvetica);
  // OCR lays its text down in a font of its own, used for nothing else.
  const layer = await pdf.embedFont(StandardFonts.Courier);
  const picture = await pdf.embedPng(scanPng());
  await pdf.flush();
  const codes = [...Array(95)].map((_, i) => `<${(32 + i).toString(16)}> <0041>`);
  const cmap = [
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
    "/CMapName /OneLetter def 1 begincodespacerange <00> <FF> endcodespacerange",
    `${codes.slice(0, 95).length} beginbfchar ${codes.join(" ")} endbfchar`,
    "endcmap CMapName currentdict /CMap defineresource pop end end",
  ].join("\n");
  const lyingDict = pdf.context.lookup(lying.ref) as unknown as {
    set(key: PDFName, value: unknown): void;
  };
  lyingDict.set(PDFName.of("ToUnicode"), pdf.context.register(pdf.context.flateStream(cmap)));
  for (const kind of kinds) {
    const page = pdf.addPage([612, 792]);
    page.node.setFontDictionary(PDFName.of("F1"), plain.ref);
    page.node.setFontDictionary(PDFName.of("F2"), lying.ref);
    page.node.setFontDictionary(PDFName.of("F3"), layer.ref);
    page.node.setXObject(PDFName.of("Im1"), picture.ref);
    const ssn = "(Customer SSN 219-09-9999 on record) Tj";
    const operators = {
      text: `BT /F1 12 Tf 72 700 Td ${ssn} ET`,
      picture: "q 468 0 0 312 72 400 cm /Im1 Do Q",
      "one-letter": `BT /F2 12 Tf 72 700 Td ${ssn} ET`,
      invisible: `q 468 0 0 312 72 400 cm /Im1 Do Q BT 3 Tr /F3 12 Tf 72 700 Td ${ssn} ET`,
    }[kind];
    page.node.set(PDFName.of("Contents"), pdf.context.register(pdf.context.flateStream(operators)));
  }
  return pdf.save();
}

const notice = (page: Page) => page.getByTestId("unread-notice");

async function goToPage(page: Page, number: number) {
  while (!(await page.getByText(new RegExp(`^${number} / \\d+$`)).count())) {
    await page.getByRole("button", { name: "Next page" }).click();
  }
}

describe("pages whose text could not be read", { timeout: 180_000 }, () => {
  it("are named on the page, beside the suggestions and in the result dialog; a read page is not", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await dropFile(
      page,
      "statement.pdf",
      "application/pdf",
      await documentOf(["text", "picture", "one-letter", "invisible"]),
    );
    await waitForStudio(page);
    // The SSNs of the ordinary page and of the invisible layer are found; the one-letter map
    // hides its SSN. The ordinary page carries no notice.
    await page.getByRole("button", { name: /^Burn \(2\)$/ }).waitFor();
    expect(await notice(page).count()).toBe(0);
    await goToPage(page, 2);
    await expect.poll(() => notice(page).innerText()).toContain("no text that could be read");
    await goToPage(page, 3);
    await expect.poll(() => notice(page).innerText()).toContain("font does not say");
    await goToPage(page, 4);
    await expect.poll(() => notice(page).innerText()).toContain("invisible layer");
    await page.getByRole("button", { name: /^Burn \(\d+\)$/ }).click();
    await page.getByRole("button", { name: "Burned ✓" }).waitFor();
    await page.getByRole("button", { name: "Export" }).first().click();
    const listed = await page.getByTestId("unread-pages").locator("li").allInnerTexts();
    expect(listed.map((line) => line.split(":")[0])).toEqual(["Page 2", "Page 3", "Page 4"]);
    await finish(session);
  });

  it("keep the review panel from calling the document clean", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await dropFile(
      page,
      "scan.pdf",
      "application/pdf",
      await documentOf(["picture", "one-letter"]),
    );
    await waitForStudio(page);
    await page.getByText("No sensitive entities in the text that could be read").waitFor();
    expect(await page.getByText("No sensitive entities on this document").count()).toBe(0);
    expect(await page.getByTestId("unread-pages-panel").innerText()).toContain("Pages 1 and 2");
    await finish(session);
  });
});
