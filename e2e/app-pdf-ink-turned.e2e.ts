// A refund card number on a line turned 30°, as an SVG drawn through cairo (rsvg-convert) sets
// it, with a stamp line below it. The upright rectangle around the turned value reaches over
// most of the stamp's first word; the value's box is turned with its line instead. Burned through
// the application, every ink pixel of the value is dark, and the stamp and every other word keep
// their ink. The value's ink is told apart as the same page drawn with the value alone: poppler's
// word boxes for turned text are upright and would take in the words beside and below it.
import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { dropFile, finish, openApp, waitForStudio } from "./appSession";
import { browserForTests } from "./browser";
import { burnInApp, renderBurned, wordsOf } from "./support/burnedPages";
import { INK, inkShowing, paperBlacked, valueInk } from "./support/turnedInk";
import { grayPage } from "./support/valueInk";

const browser = browserForTests();

const VALUE = "4111 1111 1111 1111";
// One baseline for the label and the value, the value one blank after "card" (cairo writes the
// two as one line of text); each is its own element, so a page drawn without either puts the
// other's glyphs exactly where the whole page has them.
const TURNED = 'transform="translate(100 400) rotate(-30)" font-size="14"';
const LABEL = `<text ${TURNED}>Refund to card</text>`;
const VALUE_TEXT = `<text ${TURNED} x="107.35">${VALUE}</text>`;
const OTHERS = [
  '<text x="72" y="90" font-size="16">Northgate Outfitters refund notice</text>',
  '<text x="72" y="120" font-size="12">Order 5521 was returned on the fourth of May.</text>',
  '<text x="255" y="345" font-size="12">PAYMENT RECEIVED WITH THANKS</text>',
  '<text x="72" y="480" font-size="12">Keep this notice with your receipts.</text>',
];

/** A letter page of the given SVG elements, drawn by rsvg-convert into a PDF. */
const svgPdf = (elements: string[]): Uint8Array =>
  execFileSync("rsvg-convert", ["-f", "pdf"], {
    input:
      '<svg xmlns="http://www.w3.org/2000/svg" width="612pt" height="792pt" viewBox="0 0 612 792">' +
      `<g font-family="DejaVu Sans" fill="black">${elements.join("")}</g></svg>`,
    maxBuffer: 16 * 1024 * 1024,
  });

/** A word counts as blacked when most of its place is dark. */
const BLACKED = 0.5;
/** Of the page's other words, the share that may come out blacked. */
const BLACKED_AT_MOST = 0.02;

describe("a card number on a line turned 30°, a stamp line below it", () => {
  const source = svgPdf([LABEL, VALUE_TEXT, ...OTHERS]);
  const alone = svgPdf([VALUE_TEXT]);
  // Every word but the value's, as poppler places them; the turned label comes in glyph pieces.
  const [{ words: others }] = wordsOf(svgPdf([LABEL, ...OTHERS]));
  const [sourcePage, alonePage] = [grayPage(source, 1), grayPage(alone, 1)];
  const ink = valueInk(sourcePage, alonePage);
  const payment = others.find((word) => word.text === "PAYMENT")!;

  it("burns every ink pixel of the value and leaves the stamp's ink", async () => {
    expect(ink.length).toBeGreaterThan(1000);
    const { suggested, bytes } = await burnInApp(browser, "refund.pdf", source);
    const burnedPage = grayPage(bytes, 1);
    expect([burnedPage.width, burnedPage.height]).toEqual([sourcePage.width, sourcePage.height]);
    const left = inkShowing(burnedPage, ink);

    // Punctuation alone, and a letter or digit on its own, has too little ink to judge by share.
    const judged = others.filter((word) => word.text.length >= 2);
    const burned = renderBurned(bytes, 1);
    const blacked = judged.filter((word) => burned.darkShare(word) >= BLACKED);
    const share = blacked.length / judged.length;
    const paymentBlacked = paperBlacked(sourcePage, burnedPage, payment);
    console.log(
      `turned 30°: ${suggested} boxes suggested; ${VALUE}: ${left} of ${ink.length} ink pixels ` +
        `showing; PAYMENT ${(100 * paymentBlacked).toFixed(1)} % blacked; other words blacked ` +
        `${blacked.length} of ${judged.length} (${(100 * share).toFixed(1)} %): ` +
        `${blacked.map((word) => word.text).join(" ") || "none"}`,
    );

    expect(suggested).toBe(1);
    expect(left, "ink pixels of the value showing").toBe(0);
    expect(paymentBlacked, "share of PAYMENT's paper blacked").toBe(0);
    expect(share, blacked.map((word) => word.text).join(" ")).toBeLessThanOrEqual(BLACKED_AT_MOST);
  });

  it("shows the value's box in the studio over the value's ink and clear of the stamp", async () => {
    const session = await openApp(browser);
    const { page } = session;
    await dropFile(page, "refund.pdf", "application/pdf", source);
    await waitForStudio(page);
    const sheet = (await page.getByTestId("page").boundingBox())!;
    // Pixel centres of the drawings (2 a point) on the page on screen.
    const onScreen = (i: number) => ({
      x: sheet.x + (((i % sourcePage.width) + 0.5) / sourcePage.width) * sheet.width,
      y: sheet.y + ((Math.floor(i / sourcePage.width) + 0.5) / sourcePage.height) * sheet.height,
    });
    const paymentInk: number[] = [];
    for (let y = Math.ceil(payment.y * 2); y < Math.floor((payment.y + payment.h) * 2); y++) {
      for (let x = Math.ceil(payment.x * 2); x < Math.floor((payment.x + payment.w) * 2); x++) {
        if (sourcePage.pixels[y * sourcePage.width + x] < INK)
          paymentInk.push(y * sourcePage.width + x);
      }
    }
    const boxesAt = (points: { x: number; y: number }[]) =>
      page.evaluate((all) => {
        const ids = all.map(
          ({ x, y }) =>
            document
              .elementFromPoint(x, y)
              ?.closest("[data-box-id]")
              ?.getAttribute("data-box-id") ?? null,
        );
        const box = document.querySelector<HTMLElement>("[data-box-id]");
        return { ids, transform: box?.style.transform ?? "" };
      }, points);
    const overValue = await boxesAt(ink.map(onScreen));
    const overStamp = await boxesAt(paymentInk.map(onScreen));
    await finish(session);

    const missed = overValue.ids.filter((id) => id === null).length;
    const onStamp = overStamp.ids.filter((id) => id !== null).length;
    console.log(
      `studio: the box (${overValue.transform}) lies over ${ink.length - missed} of ${ink.length} ` +
        `ink pixels of the value and ${onStamp} of ${paymentInk.length} of PAYMENT's`,
    );
    expect(overValue.transform).toMatch(/^rotate\(330(\.\d+)?deg\)$/);
    expect(new Set(overValue.ids).size).toBe(1);
    expect(missed).toBe(0);
    expect(paymentInk.length).toBeGreaterThan(200);
    expect(onStamp).toBe(0);
  });
});
