import { afterEach, describe, expect, it, vi } from "vitest";
import { makeWordLocator, padBox } from "./geometry";
import { detectInTextItem } from "./recognise";
import type { ScanItem } from "./scanItem";
import { isIbanValid, isLuhnValid, isNonPersonalPhone } from "./valueChecks";
import { wordBoxes } from "./wordBoxes.testing";

const ITEM_RECT = { leftPct: 10, topPct: 20, widthPct: 40, heightPct: 2 };

function scanItem(text: string, extra: Partial<ScanItem> = {}): ScanItem {
  return { str: text, ...ITEM_RECT, page: 1, index: 0, ...extra };
}

function detect(text: string) {
  return detectInTextItem(scanItem(text), "blackout");
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("recognisers", () => {
  // [text, kind of the box or null, its preview]
  const cases: [string, string | null, string?][] = [
    ["abc", null],
    ["\u00a0 \t  ", null],
    // social security numbers
    ["123-45-6789", "ssn", "SSN: ***-**-6789"],
    ["SSN 123 45 6789 on file", "ssn", "SSN: ***-**-6789"],
    ["123\u00a045\u00a06789", "ssn", "SSN: ***-**-6789"],
    ["123\u202f45\ufeff6789", "ssn", "SSN: ***-**-6789"],
    ["123\u200b45\u200b6789", null], // a zero-width space is no blank
    ["123456789", null],
    ["000-12-3456", null],
    ["666-12-3456", null],
    ["900-12-3456", null],
    ["123-00-4567", null],
    ["123-45-0000", null],
    ["1234-56-7890", null],
    ["123-45-67890", null],
    // national insurance numbers
    ["AB 12 34 56 C", "nino", "NINO: AB 1..."],
    ["jk123456a", "nino", "NINO: jk12..."],
    ["QQ123456C", null],
    ["DA123456C", null],
    ["AB123456E", null],
    ["\u212aB123456C", null], // case folding is ASCII-only: the Kelvin sign is no K
    // card numbers
    ["4242 4242 4242 4242", "card", "Card: •••• 4242"],
    ["4242-4242-4242-4242", "card", "Card: •••• 4242"],
    ["4242 4242 4242 4242 123", "card", "Card: •••• 4242"],
    ["0000000000000000", "card", "Card: •••• 0000"],
    ["4222222222222", "card", "Card: •••• 2222"],
    ["4242424242424242428", "card", "Card: •••• 2428"],
    ["4242 4242 4242 4241", null],
    ["4242 4242 4242 4 242", null],
    ["42424242424242424242", null],
    ["424242424242", null],
    // masked card numbers
    ["Visa ending **** 4242", "card-masked", "Card: •••• 4242"],
    ["Payment ****4242", "card-masked", "Card: •••• 4242"],
    ["**** **** **** 4242", "card-masked", "Card: •••• 4242"],
    ["Card no. ••••-1881", "card-masked", "Card: •••• 1881"],
    ["Card **••4242", "card-masked", "Card: •••• 4242"],
    ["Ref **••4242", null],
    ["ending 4242", null],
    // IBANs
    ["GB82 WEST 1234 5698 7654 32", "iban", "IBAN: GB82 WEST ..."],
    ["GB82WEST12345698765432", "iban", "IBAN: GB82WEST12..."],
    ["gb82 west 1234 5698 7654 32", "iban", "IBAN: gb82 west ..."],
    ["DE89 3704 0044 0532 0130 00", "iban", "IBAN: DE89 3704 ..."],
    ["GB83 WEST 1234 5698 7654 32", null],
    ["GB82 WEST 1234 5698 7654 32 is the account", "iban", "IBAN: GB82 WEST ..."],
    ["GB82-WEST-1234-5698-7654-32", null],
    // labelled bank numbers
    ["Sort Code: 12-34-56", "bank", "Account: •••3456"],
    ["Account Number 31926819", "bank", "Account: •••6819"],
    ["Routing No. 021000021", "bank", "Account: •••0021"],
    ["ABA: 021-000-021", "bank", "Account: •••0021"],
    ["Account # 12 34 56 78 90 12 34", "bank", "Account: •••8901"],
    ["Sort Code: 12-34", null],
    ["Account No: 12-34-5", null],
    ["Account 31926819", null],
    // e-mail addresses
    ["jane.doe+bank@example.co.uk", "email", "jane.doe+bank@example.co.uk"],
    ["Write to x@y.abcdefg today", "email", "x@y.abcdefg"],
    ["x@y.abcdefgh", null],
    ["a@b.c", null],
    ["user@localhost", null],
    // personal phones
    ["07700 900 123", "phone", "Phone: 07700 900 123"],
    ["07700900123", "phone", "Phone: 07700900123"],
    ["+44 7700 900 123", "phone", "Phone: +44 7700 900 123"],
    ["Direct: +44 20 7946 0000", "phone", "Phone: +44 20 7946 0000"],
    ["Cell: (415) 555-0132", "phone", "Phone: (415) 555-0132"],
    ["Home Tel 01632 960 001", "phone", "Phone: 01632 960 001"],
    ["Mobile: +44 (0) 7700 900 123", "phone", "Phone: +44 (0) 7700 900"],
    ["Mobile: +44 845 600 0000", "phone", "Phone: +44 845 600 0000"],
    ["Mobile: 0800 123 4567", null],
    ["Personal Phone 0345 600 0000", null],
    ["Mobile: +1 800 555 0199", null],
    ["Direct: +44 800 123 4567", null],
    ["Tel: 020 7946 0000", null],
    ["Call 020 7946 0000", null],
    // the first rule that fires wins; each rule takes its first match only
    ["jane@example.com or 07700 900 123", "email", "jane@example.com"],
    ["123-45-6789 and 234-56-7891", "ssn", "SSN: ***-**-6789"],
    ["Card 4242 4242 4242 4242, ending **** 1111", "card", "Card: •••• 4242"],
    ["Acme Ltd, invoice 2231, total 1,204.50 GBP", null],
  ];

  it.each(cases)("%j gives %s", (text, kind, preview) => {
    const boxes = detect(text);
    if (kind === null) {
      expect(boxes).toEqual([]);
      return;
    }
    expect(boxes).toHaveLength(1);
    expect(boxes[0].id.startsWith(`${kind}-`)).toBe(true);
    expect(boxes[0].valuePreview).toBe(preview);
  });

  it.each([
    ["123-45-6789", "SSN", "identity", "ssn", "Social Security Number"],
    ["AB123456C", "NINO", "identity", "nino", "National Insurance No"],
    ["4242 4242 4242 4242", "CARD", "financial", "credit_card", "Credit Card Number"],
    ["ending ****4242", "CARD", "financial", "credit_card", "Masked Card Number"],
    ["GB82WEST12345698765432", "IBAN", "financial", "bank_account", "IBAN Bank Account"],
    ["Sort Code 123456", "BANK", "financial", "bank_account", "Bank Account / Sort Code"],
    ["me@example.org", "EMAIL", "contact", "email", "Direct Email"],
    ["07700 900 123", "PHONE", "contact", "phone", "Personal Phone"],
  ])("labels a box found in %j", (text, refCode, category, type, label) => {
    const [box] = detect(text);
    expect({ ...box, id: undefined, valuePreview: undefined }).toEqual({
      id: undefined,
      refCode,
      category,
      type,
      label,
      valuePreview: undefined,
      bbox: { x: 10, y: 20, w: 40, h: 2 },
      active: true,
      page: 1,
      style: "blackout",
    });
  });

  it("builds the record in field order with the item's page, index and style", () => {
    vi.spyOn(Date, "now").mockReturnValue(1765800000123);
    vi.spyOn(Math, "random").mockReturnValue(0.123456789);
    const [box] = detectInTextItem(scanItem("07700 900 123", { page: 3, index: 17 }), "mosaic");
    expect(Object.keys(box)).toEqual([
      "id",
      "refCode",
      "category",
      "type",
      "label",
      "valuePreview",
      "bbox",
      "active",
      "page",
      "style",
    ]);
    expect(box.id).toBe(`phone-3-17-1765800000123-${(0.123456789).toString(36).slice(2, 6)}`);
    expect(box.page).toBe(3);
    expect(box.style).toBe("mosaic");
  });

  it.each([
    [0.5, "i000"],
    [0, "0000"],
    [0.75, "r000"],
  ])("pads the random part of the id to four digits (random %d)", (random, part) => {
    vi.spyOn(Math, "random").mockReturnValue(random);
    const [box] = detect("123-45-6789");
    expect(box.id.split("-").at(-1)).toBe(part);
  });

  it("keeps the fallback rectangle on the page", () => {
    const item = scanItem("123-45-6789", { leftPct: 80, topPct: 99, widthPct: 30, heightPct: 3 });
    expect(detectInTextItem(item, "blackout")[0].bbox).toEqual({ x: 80, y: 99, w: 20, h: 1 });
  });
});

describe("word-precise boxes", () => {
  // [text, the words the box must cover]
  const cases: [string, string][] = [
    ["Sort Code: 12-34-56", "12-34-56"],
    ["Account Number: 3192 6819 balance", "3192 6819"],
    ["Visa ending **** 4242", "**** 4242"],
    ["Cell: (415) 555-0132", "(415) 555-0132"],
    ["Mobile: +44 (0) 7700 900 123", "+44 (0) 7700 900"],
    ["Contact jane@example.com now", "jane@example.com"],
    ["Card 4242 4242 4242 4242 123 ok", "4242 4242 4242 4242"],
    ["SSN: 123-45-6789", "123-45-6789"],
    ["\u{1f4de} Mobile 07700 900 123", "07700 900 123"],
  ];

  it.each(cases)("boxes only %j's value words", (text, covered) => {
    const words = wordBoxes(text);
    const [box] = detectInTextItem(scanItem(text, { locate: makeWordLocator(words) }), "blackout");
    const first = text.indexOf(covered);
    const lastWord = words.filter((w) => w.start < first + covered.length).at(-1)!;
    expect(box.bbox).toEqual(padBox(first, 50, lastWord.end - first, 2));
  });

  it("falls back to the whole item when the words do not reach the value", () => {
    const text = "Sort Code: 12-34-56";
    const locate = makeWordLocator(wordBoxes("Sort Code:"));
    const [box] = detectInTextItem(scanItem(text, { locate }), "blackout");
    expect(box.bbox).toEqual({ x: 10, y: 20, w: 40, h: 2 });
  });
});

describe("validators", () => {
  it.each([
    ["4242 4242 4242 4242", true],
    ["4242-4242-4242-4242", true],
    ["4242424242424241", false],
    ["0000000000000", true],
    ["4222222222222", true],
    ["4242424242424242428", true],
    ["424242424242", false],
    ["42424242424242424242", false],
    ["", false],
  ])("Luhn check of %j is %s", (text, valid) => {
    expect(isLuhnValid(text)).toBe(valid);
  });

  it.each([
    ["GB82 WEST 1234 5698 7654 32", true],
    ["gb82west12345698765432", true],
    ["GB82-WEST-1234-5698-7654-32", true],
    ["DE89370400440532013000", true],
    ["NO9386011117947", true],
    ["GB82 WEST 1234 5698 7654 33", false],
    ["GB82 WEST 1234", false],
    ["LC55HEMM000100010012001200023015X", false],
    ["GB82 WEST 1234 5698 7654 32 0000 0000 0000 0", false],
  ])("IBAN check of %j is %s", (text, valid) => {
    expect(isIbanValid(text)).toBe(valid);
  });

  it.each([
    ["0800 123 4567", true],
    ["0808 157 0192", true],
    ["0845 600 0000", true],
    ["0870 000 0000", true],
    ["0844 000 0000", true],
    ["0300 200 3300", true],
    ["0333 000 0000", true],
    ["0345 600 0000", true],
    ["+44 800 123 4567", true],
    ["+44 808 157 0192", true],
    ["+44 333 000 0000", true],
    ["+44 300 200 3300", true],
    ["+44 845 600 0000", false],
    ["+44 870 000 0000", false],
    ["+44 844 000 0000", false],
    ["+44 345 600 0000", false],
    ["1-800-555-0199", true],
    ["(888) 555 0199", true],
    ["833 555 0199", true],
    ["07700 900 123", false],
    ["020 7946 0000", false],
    ["(415) 555-0132", false],
  ])("%j is non-personal: %s", (text, nonPersonal) => {
    expect(isNonPersonalPhone(text)).toBe(nonPersonal);
  });
});
