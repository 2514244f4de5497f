// Scans synthetic bank-statement pages and reports text items per second at three document sizes,
// so that both the speed and the linearity of the page scan show; then the same pages as an
// engine delivers them (one item a line, or one item a word) joined into runs and scanned.
//   npm run bench:detection

import { joinLineRuns, type LinePiece } from "../src/intake/text/runs";
import { detectOnPage } from "../src/detection/scan";
import type { TextItem } from "../src/model/records";
import { median } from "./stats";

const ITEMS_PER_PAGE = 80;
const SENSITIVE_SHARE = 0.05;
const PAGE_COUNTS = [50, 200, 800];
const RUNS = 11;

// A small fixed-seed generator keeps every run on the same text.
function makeRandom(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

function makeLines(random: () => number) {
  const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  const int = (below: number) => Math.floor(random() * below);
  const digits = (n: number) => Array.from({ length: n }, () => int(10)).join("");
  const money = () => `${int(3000).toLocaleString("en-GB")}.${digits(2)}`;
  const day = () => `${1 + int(28)} ${pick(["Jan", "Feb", "Mar", "Apr", "May", "Jun"])} 2026`;
  const payee = () =>
    pick([
      "TESCO STORES",
      "SAINSBURYS S/MKT",
      "TFL TRAVEL CH",
      "AMAZON MKTPLACE",
      "PRET A MANGER",
      "BRITISH GAS",
      "THAMES WATER",
      "COUNCIL TAX",
      "NETFLIX.COM",
      "SHELL 4421",
    ]);
  const ordinary = [
    () => `${day()}  ${payee()} ${digits(4)} LONDON  -${money()}  ${money()}`,
    () => `${day()}  Direct Debit to ${payee()}  ${money()}`,
    () => `${day()}  Card payment ${payee()}  ${money()}`,
    () => `Opening balance ${money()}`,
    () => `Closing balance on ${day()} ${money()}`,
    () => `Page ${1 + int(12)} of 12`,
    () => "Thank you for banking with Velmora Bank plc. Calls may be recorded.",
    () => `Interest earned this period ${money()} gross at ${int(5)}.${digits(2)}% AER`,
    () => `Standing order ${digits(6)} ref ${pick(["RENT", "SAVINGS", "LOAN"])} ${money()}`,
    () => "Your deposit is eligible for protection under the scheme up to 85,000 per person.",
    () => `Statement period ${day()} to ${day()}`,
    () => `${payee()}`,
  ];
  const sensitive = [
    () => `SSN ${1 + int(599)}-${10 + int(89)}-${1000 + int(8999)}`,
    () => `NI number AB ${digits(2)} ${digits(2)} ${digits(2)} C`,
    () => "Card number 4242 4242 4242 4242",
    () => `Visa ending **** ${digits(4)}`,
    () => "IBAN GB82 WEST 1234 5698 7654 32",
    () => `Sort Code: ${digits(2)}-${digits(2)}-${digits(2)}  Account Number ${digits(8)}`,
    () => `Contact j.smith${int(100)}@example.co.uk for queries`,
    () => `Mobile: 07700 ${digits(3)} ${digits(3)}`,
  ];
  return () => (random() < SENSITIVE_SHARE ? pick(sensitive) : pick(ordinary))();
}

function makePages(pageCount: number): TextItem[][] {
  const random = makeRandom(2026);
  const nextLine = makeLines(random);
  return Array.from({ length: pageCount }, () =>
    Array.from({ length: ITEMS_PER_PAGE }, (_, i) => ({
      str: nextLine(),
      leftPct: 8 + random() * 4,
      topPct: 5 + (i * 90) / ITEMS_PER_PAGE,
      widthPct: 40 + random() * 40,
      heightPct: 1.1,
    })),
  );
}

function scanAll(pages: TextItem[][]): number {
  let boxes = 0;
  for (let p = 0; p < pages.length; p++) boxes += detectOnPage(pages[p], p + 1, "blackout").length;
  return boxes;
}

/** Milliseconds of each of the runs of `scan`, and the boxes it found. */
function timedRuns(scan: () => number): { times: number[]; boxes: number } {
  const times: number[] = [];
  let boxes = 0;
  for (let run = 0; run < RUNS; run++) {
    const start = performance.now();
    boxes = scan();
    times.push(performance.now() - start);
  }
  return { times, boxes };
}

// Warm the engine up before anything is timed.
for (let i = 0; i < 5; i++) scanAll(makePages(200));
console.log(`page scan, ${ITEMS_PER_PAGE} items per page, best and median of ${RUNS} runs`);
let perItemAtFirstSize = 0;
for (const pageCount of PAGE_COUNTS) {
  const pages = makePages(pageCount);
  const items = pageCount * ITEMS_PER_PAGE;
  const { times, boxes } = timedRuns(() => scanAll(pages));
  const best = Math.min(...times);
  const middle = median(times);
  const perItem = middle / items;
  perItemAtFirstSize ||= perItem;
  console.log(
    `${String(pageCount).padStart(4)} pages, ${String(items).padStart(6)} items, ${boxes} boxes: ` +
      `best ${best.toFixed(1)} ms (${Math.round(items / (best / 1000)).toLocaleString("en-GB")} items/s), ` +
      `median ${middle.toFixed(1)} ms (${Math.round(items / (middle / 1000)).toLocaleString("en-GB")} items/s), ` +
      `time per item ${(perItem / perItemAtFirstSize).toFixed(2)}× that at ${PAGE_COUNTS[0]} pages`,
  );
}

// The same lines as pieces on a 600 × 800 pt page, 6 pt a character: whole lines (what most
// producers give) or one piece a word with a blank's gap (monospace text printed by Chromium).
function makePieces(pages: TextItem[][], perWord: boolean): LinePiece[][] {
  return pages.map((items) =>
    items.flatMap((item, i) => {
      const y = 40 + i * 9;
      // whole lines keep the very items the page scan above is timed on
      if (!perWord) {
        const advance = (item.widthPct / 100) * 600;
        return [{ item, line: { x: 50, y, dx: 1, dy: 0, advance, size: 10 } }];
      }
      const words = [...item.str.matchAll(/\S+/g)];
      return words.map((word) => {
        const x = 50 + word.index * 6;
        const advance = word[0].length * 6;
        return {
          item: {
            str: word[0],
            leftPct: x / 6,
            topPct: (y - 9) / 8,
            widthPct: advance / 6,
            heightPct: 1.4,
          },
          line: { x, y, dx: 1, dy: 0, advance, size: 10 },
        };
      });
    }),
  );
}

function joinAndScanAll(pages: LinePiece[][]): number {
  let boxes = 0;
  for (let p = 0; p < pages.length; p++) {
    boxes += detectOnPage(joinLineRuns(pages[p]), p + 1, "blackout").length;
  }
  return boxes;
}

for (const perWord of [false, true]) {
  const pages = makePieces(makePages(200), perWord);
  for (let i = 0; i < 5; i++) joinAndScanAll(pages);
  const items = pages.reduce((sum, page) => sum + page.length, 0);
  const { times, boxes } = timedRuns(() => joinAndScanAll(pages));
  const middle = median(times);
  console.log(
    `join + scan, 200 pages, ${perWord ? "one item a word" : "one item a line"}: ${items} items, ` +
      `${boxes} boxes, best ${Math.min(...times).toFixed(1)} ms, median ${middle.toFixed(1)} ms ` +
      `(${Math.round(items / (middle / 1000)).toLocaleString("en-GB")} items/s)`,
  );
}
