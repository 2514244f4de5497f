import { describe, expect, it } from "vitest";
import { fitZoom, photoPageSize } from "./zoom";

describe("fitting the page to the viewport", () => {
  const letter = { pageWidth: 612, pageHeight: 792 };
  it.each([
    {
      name: "a roomy viewport keeps 1",
      viewportWidth: 1200,
      viewportHeight: 900,
      windowWidth: 1400,
      zoom: 1,
    },
    {
      name: "a small viewport shrinks",
      viewportWidth: 600,
      viewportHeight: 500,
      windowWidth: 1400,
      zoom: 0.53,
    },
    {
      name: "80 px free or less leaves it",
      viewportWidth: 600,
      viewportHeight: 160,
      windowWidth: 1400,
      zoom: null,
    },
    {
      name: "81 px free fits",
      viewportWidth: 600,
      viewportHeight: 161,
      windowWidth: 1400,
      zoom: 0.15,
    },
    {
      name: "a narrow window takes 24 px",
      viewportWidth: 390,
      viewportHeight: 600,
      windowWidth: 390,
      zoom: 0.6,
    },
    {
      name: "never below 0.15",
      viewportWidth: 400,
      viewportHeight: 180,
      windowWidth: 1400,
      zoom: 0.15,
    },
  ])("$name", ({ zoom, ...viewport }) => {
    expect(fitZoom({ ...letter, ...viewport })).toBe(zoom);
  });

  it("does nothing without a page size", () => {
    expect(
      fitZoom({
        pageWidth: 0,
        pageHeight: 792,
        viewportWidth: 900,
        viewportHeight: 900,
        windowWidth: 900,
      }),
    ).toBeNull();
  });
});

describe("the size of a photo on the page", () => {
  it.each([
    [
      { naturalWidth: 6000, naturalHeight: 4000 },
      { width: 1400, height: 933 },
    ],
    [
      { naturalWidth: 3000, naturalHeight: 4500 },
      { width: 933, height: 1400 },
    ],
    [
      { naturalWidth: 1000, naturalHeight: 800 },
      { width: 1000, height: 800 },
    ],
    [
      { naturalWidth: 0, naturalHeight: 0, width: 1200, height: 300 },
      { width: 1200, height: 300 },
    ],
    [{}, { width: 800, height: 600 }],
  ])("%o shows as %o", (image, size) => {
    expect(photoPageSize(image)).toEqual(size);
  });
});
