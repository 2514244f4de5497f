// The ink of a bank form's values is gone from the burned copy, whether the values are typed into
// its fields or flattened into the page. Each field is 18 points tall beside a label printed at
// 10 points, as forms lay out a row: the value reads with its label only at the size the field
// draws it, and its box must still cover everything the field draws. The measure is the source's
// own ink, pixel by pixel, in the band where poppler places each value; the labels and the
// page's other words keep theirs.
import { afterAll, describe, expect, it } from "vitest";
import { browserForTests } from "./browser";
import {
  burnInApp,
  phraseOnLine,
  renderBurned,
  wordsOf,
  type Rect,
  type Word,
} from "./support/burnedPages";
import { filledForm } from "./support/formProducers";
import { grayPage, inkLeft } from "./support/valueInk";

const browser = browserForTests();

const ROWS = [
  // A size the field names, and one it leaves to whoever draws it.
  { label: "Sort Code", value: "40-47-84", fontSize: 12 },
  { label: "Account Number", value: "57193864", fontSize: 0 },
];
const LABEL_WORDS = ROWS.flatMap((row) => row.label.split(" "));

/** A word counts as blacked when most of its place is dark. */
const BLACKED = 0.5;
/** Of the page's other words, the share that may come out blacked. */
const BLACKED_AT_MOST = 0.02;
/** How much darker a label's place may come out than it is: its ink kept, no box over it. */
const LABEL_DARKER_AT_MOST = 0.01;

const points = (rect: Rect | null) =>
  rect
    ? `x ${rect.x.toFixed(1)}–${(rect.x + rect.w).toFixed(1)}, y ${rect.y.toFixed(1)}–${(rect.y + rect.h).toFixed(1)}`
    : "none";

// Making the form takes a second or two and a burn half a minute on a busy machine: five times it.
const CASE_TIMEOUT = 180_000;

describe("the ink of a form's values, typed in or flattened", { timeout: CASE_TIMEOUT }, () => {
  const made = filledForm(
    "Payment details for the new supplier",
    ROWS,
    "Please keep this page with your records.",
  );
  const flattenedWords = wordsOf(made.flattened)[0].words;
  const totals = { values: 0, covered: 0, showing: 0 };
  const shares: string[] = [];
  afterAll(() => {
    console.log(
      `values covered ${totals.covered} of ${totals.values}; ink pixels showing ${totals.showing}; ` +
        `other words blacked: ${shares.join("; ")}`,
    );
  });

  it.each([
    { name: "form, appearances drawn by qpdf", source: made.form },
    { name: "form flattened by qpdf", source: made.flattened },
    { name: "form, appearances left to the viewer", source: made.viewerDrawn },
  ])("$name: no ink of a value shows, the labels keep theirs", async ({ name, source }) => {
    const words = wordsOf(source)[0].words;
    // poppler may or may not read a field's value as words of the page; the flattened copy draws
    // the same appearance at the same place.
    const valueWords = ROWS.map(({ value }) =>
      words.some((word) => word.text === value)
        ? phraseOnLine(words, value)
        : phraseOnLine(flattenedWords, value),
    );
    const { suggested, bytes } = await burnInApp(browser, "form.pdf", source);
    const [sourcePage, burnedPage] = [grayPage(source, 1), grayPage(bytes, 1)];

    const faults: string[] = [];
    ROWS.forEach(({ value }, i) => {
      const left = inkLeft(sourcePage, burnedPage, words, valueWords[i]);
      totals.values++;
      totals.showing += left.showing;
      console.log(
        `${name}: ${value}: ${left.showing} of ${left.ink} ink pixels showing; ` +
          `band ${points(left.band)}; ink ${points(left.inkExtent)}; box ${points(left.boxExtent)}`,
      );
      expect(left.ink, `${value}: ink in its band`).toBeGreaterThan(100);
      if (left.showing === 0) totals.covered++;
      else faults.push(`${value}: ${left.showing} of ${left.ink} ink pixels showing`);
    });

    const [before, after] = [renderBurned(source, 1), renderBurned(bytes, 1)];
    const personal = new Set<Word>(valueWords.flat());
    const labels = words.filter((word) => LABEL_WORDS.includes(word.text));
    const others = words.filter(
      (word) => !personal.has(word) && !labels.includes(word) && word.text.length >= 2,
    );
    const blacked = others.filter((word) => after.darkShare(word) >= BLACKED);
    const share = blacked.length / others.length;
    const darkened = labels.filter(
      (word) => after.darkShare(word) > before.darkShare(word) + LABEL_DARKER_AT_MOST,
    );
    shares.push(`${name} ${(100 * share).toFixed(1)} %, labels ${darkened.length}`);
    console.log(
      `${name}: ${suggested} boxes suggested; other words blacked ${blacked.length} of ` +
        `${others.length} (${(100 * share).toFixed(1)} %); labels darkened ${darkened.length} of ` +
        `${labels.length}: ${darkened.map((w) => w.text).join(" ") || "none"}`,
    );

    expect(labels.map((word) => word.text)).toEqual(LABEL_WORDS);
    expect(faults, "values whose ink shows").toEqual([]);
    expect(
      darkened.map((word) => word.text),
      "labels darkened",
    ).toEqual([]);
    expect(share, blacked.map((w) => w.text).join(" ")).toBeLessThanOrEqual(BLACKED_AT_MOST);
    // Both values are suggested, each with a box of its own.
    expect(suggested).toBe(ROWS.length);
  });
});
