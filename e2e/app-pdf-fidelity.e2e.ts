// The burned copy shows what the studio showed: pages whose pictures pdf.js keeps between
// renders are burned as complete as they were first drawn, and as poppler draws the source.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { PDFDocument, PDFName, PDFRawStream, type PDFRef } from "pdf-lib";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { dropFile, finish, openApp, waitForStudio, withFile } from "./appSession";
import { browserForTests } from "./browser";
import { popplerPage } from "./support/poppler";

const browser = browserForTests();

type Rgb = [number, number, number];

/** A JPEG 2000 codestream of a picture with four coloured quarters, made by OpenJPEG. */
function jpeg2000(width: number, height: number): Uint8Array {
  return withFile(new Uint8Array(), "unused", (path) => {
    const dir = path.replace(/unused$/, "");
    execFileSync("convert", [
      "-size",
      `${width}x${height}`,
      "xc:#d03020",
      "-fill",
      "#2050c0",
      "-draw",
      `rectangle ${width / 2},0 ${width},${height / 2}`,
      "-fill",
      "#30a040",
      "-draw",
      `rectangle 0,${height / 2} ${width / 2},${height}`,
      "-fill",
      "#f0c020",
      "-draw",
      `rectangle ${width / 2},${height / 2} ${width},${height}`,
      `${dir}picture.ppm`,
    ]);
    execFileSync("opj_compress", ["-i", `${dir}picture.ppm`, "-o", `${dir}picture.jp2`], {
      stdio: "ignore",
    });
    return readFileSync(`${dir}picture.jp2`);
  });
}

/** The quarters' centres, in percent of a page, for a picture drawn at `IMAGE_AT`. */
const IMAGE_AT = { x: 72, y: 200, w: 400, h: 300 };
/** Where each page draws its own small picture: x in points, 600 pt up. */
const SMALL_AT = [400, 100];
/** The small picture's first quarter on each page, in percent of the page. */
const SMALL_QUARTER = SMALL_AT.map((x): [number, number] => [
  ((x + 25) / 612) * 100,
  ((792 - 675 + 18.75) / 792) * 100,
]);
const PAGE: [number, number] = [612, 792];
const QUARTERS: [number, number][] = [
  [0.25, 0.25],
  [0.75, 0.25],
  [0.25, 0.75],
  [0.75, 0.75],
].map(([fx, fy]) => [
  ((IMAGE_AT.x + fx * IMAGE_AT.w) / PAGE[0]) * 100,
  ((PAGE[1] - IMAGE_AT.y - IMAGE_AT.h + fy * IMAGE_AT.h) / PAGE[1]) * 100,
]);

/**
 * Two pages that draw one JPEG 2000 image object (pdf.js shares a picture used on more than one
 * page between them), each with a picture of its own besides.
 */
async function jpeg2000Pdf(): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  const image = (bytes: Uint8Array, width: number, height: number): PDFRef =>
    pdf.context.register(
      PDFRawStream.of(
        pdf.context.obj({
          Type: "XObject",
          Subtype: "Image",
          Width: width,
          Height: height,
          Filter: "JPXDecode",
        }),
        bytes,
      ),
    );
  const shared = image(jpeg2000(800, 600), 800, 600);
  const own = image(jpeg2000(200, 150), 200, 150);
  for (const small of SMALL_AT) {
    const page = pdf.addPage(PAGE);
    page.node.setXObject(PDFName.of("Im0"), shared);
    page.node.setXObject(PDFName.of("Im1"), own);
    const { x, y, w, h } = IMAGE_AT;
    const operators = `q ${w} 0 0 ${h} ${x} ${y} cm /Im0 Do Q q 100 0 0 75 ${small} 600 cm /Im1 Do Q`;
    page.node.set(PDFName.of("Contents"), pdf.context.register(pdf.context.flateStream(operators)));
  }
  return pdf.save();
}

/** Colours of page `n` as poppler draws it, at points in percent of the page. */
function popplerPixels(bytes: Uint8Array, n: number, points: [number, number][]): Rgb[] {
  const { width, height, at } = popplerPage(bytes, n, { dpi: 72 });
  return points.map(
    ([px, py]) => at(Math.floor((px / 100) * width), Math.floor((py / 100) * height)) as Rgb,
  );
}

/** Colours of the studio's page canvas, as they stand. */
async function studioPixels(page: Page, points: [number, number][]): Promise<Rgb[]> {
  return page.evaluate((points) => {
    const canvas = document.querySelector<HTMLCanvasElement>("[data-testid=page-canvas]")!;
    const context = canvas.getContext("2d")!;
    return points.map(([px, py]) => {
      const x = Math.floor((canvas.width * px) / 100);
      const y = Math.floor((canvas.height * py) / 100);
      const [r, g, b] = context.getImageData(x, y, 1, 1).data;
      return [r, g, b] as Rgb;
    });
  }, points);
}

function expectSameColours(label: string, actual: Rgb[], expected: Rgb[]) {
  actual.forEach((colour, i) =>
    colour.forEach((channel, c) =>
      expect(Math.abs(channel - expected[i][c]), `${label}, quarter ${i + 1}`).toBeLessThan(16),
    ),
  );
}

describe("a PDF of JPEG 2000 pictures", () => {
  it("burns both pages with their pictures after they were drawn, released and drawn again", async () => {
    const source = await jpeg2000Pdf();
    const points = [...QUARTERS, ...SMALL_QUARTER];
    const session = await openApp(browser);
    const { page } = session;
    await dropFile(page, "pictures.pdf", "application/pdf", source);
    await waitForStudio(page);
    // The page is on the canvas once the spot beside its own small picture is white.
    await expect
      .poll(async () => (await studioPixels(page, points))[5], { timeout: 30_000 })
      .toEqual([255, 255, 255]);
    const firstDrawing = await studioPixels(page, points);
    expectSameColours("page 1 on screen", firstDrawing, popplerPixels(source, 1, points));

    // Page 2 and back: page 1 is released and drawn again, on screen and then by the burn.
    await page.getByRole("button", { name: "Next page" }).click();
    const secondPage = popplerPixels(source, 2, points);
    await expect
      .poll(async () => (await studioPixels(page, points))[4], { timeout: 30_000 })
      .toEqual([255, 255, 255]);
    expectSameColours("page 2 on screen", await studioPixels(page, points), secondPage);
    await page.getByRole("button", { name: "Previous page" }).click();
    await expect
      .poll(async () => (await studioPixels(page, points))[5], { timeout: 30_000 })
      .toEqual([255, 255, 255]);
    expectSameColours("page 1 drawn again", await studioPixels(page, points), firstDrawing);

    await page.getByRole("button", { name: /^Burn \(\d+\)$/ }).click();
    await page.getByRole("button", { name: "Burned ✓" }).waitFor();
    await page.getByRole("button", { name: "Export" }).first().click();
    await page.getByRole("button", { name: "Save to Files" }).click();
    const burned = (await session.nextDownload()).bytes;
    await finish(session);

    for (const n of [1, 2]) {
      const expected = popplerPixels(source, n, points);
      expectSameColours(`burned page ${n}`, popplerPixels(burned, n, points), expected);
    }
    expectSameColours(
      "burned page 1 against the first drawing",
      popplerPixels(burned, 1, points),
      firstDrawing,
    );
  });
});
