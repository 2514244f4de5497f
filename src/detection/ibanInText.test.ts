import { describe, expect, it } from "vitest";
import { makeWordLocator } from "./geometry";
import { detectInTextItem } from "./recognise";
import { isIbanValid, isLuhnValid } from "./valueChecks";
import { wordBoxes } from "./wordBoxes.testing";

const ITEM = { leftPct: 10, topPct: 20, widthPct: 40, heightPct: 2, page: 1, index: 0 };

/** The one box of the text, its words located, and the words it covers. */
function detectWithWords(text: string) {
  const words = wordBoxes(text);
  const boxes = detectInTextItem(
    { str: text, ...ITEM, locate: makeWordLocator(words) },
    "blackout",
  );
  const covered = boxes.map((box) =>
    words
      .filter((w) => w.x >= box.bbox.x && w.x + w.w <= box.bbox.x + box.bbox.w)
      .map((w) => text.slice(w.start, w.end))
      .join(" "),
  );
  return { boxes, covered };
}

const kindOf = (id: string) => id.split("-")[0];

describe("IBANs in running text", () => {
  // [text, kind of the box or null, the words it covers]
  it.each([
    ["IBAN GB82 WEST 1234 5698 7654 32 BIC NWBKGB2L", "iban", "GB82 WEST 1234 5698 7654 32"],
    ["GB82 WEST 1234 5698 7654 32 is the account", "iban", "GB82 WEST 1234 5698 7654 32"],
    ["Pay GB82WEST12345698765432 by Friday", "iban", "GB82WEST12345698765432"],
    // 15 and 16 characters: Norway, Belgium written compactly and grouped
    ["NO9386011117947", "iban", "NO9386011117947"],
    ["Konto NO93 8601 1117 947 takk", "iban", "NO93 8601 1117 947"],
    ["BE68539007547034", "iban", "BE68539007547034"],
    ["BE68 5390 0754 7034", "iban", "BE68 5390 0754 7034"],
    // 30 and more characters, grouped: Malta, Kuwait, Seychelles, Saint Lucia
    ["MT84 MALT 0110 0001 2345 MTLC AST0 01S", "iban", "MT84 MALT 0110 0001 2345 MTLC AST0 01S"],
    ["KW81 CBKU 0000 0000 0000 1234 5601 01", "iban", "KW81 CBKU 0000 0000 0000 1234 5601 01"],
    ["SC18 SSCB 1101 0000 0000 0000 1497 USD", "iban", "SC18 SSCB 1101 0000 0000 0000 1497 USD"],
    ["LC55 HEMM 0001 0001 0012 0012 0002 3015", "iban", "LC55 HEMM 0001 0001 0012 0012 0002 3015"],
    // still not IBANs
    ["GB82-WEST-1234-5698-7654-32", null, ""],
    ["GB83 WEST 1234 5698 7654 32 is the account", null, ""],
    ["NO9386011117948", null, ""],
    ["Ref AB12 3456 7890 12", null, ""],
  ])("%j gives %s over %j", (text, kind, words) => {
    const { boxes, covered } = detectWithWords(text);
    if (kind === null) {
      expect(boxes).toEqual([]);
      return;
    }
    expect(boxes.map((box) => kindOf(box.id))).toEqual([kind]);
    expect(covered).toEqual([words]);
  });

  it("gives the padded item when it carries no word boxes", () => {
    const [box] = detectInTextItem(
      { str: "IBAN GB82 WEST 1234 5698 7654 32 BIC", ...ITEM },
      "blackout",
    );
    expect(box.bbox).toEqual({ x: 10, y: 20, w: 40, h: 2 });
    expect(box.valuePreview).toBe("IBAN: GB82 WEST ...");
  });

  it("tries a later candidate when the first fails the check", () => {
    const { boxes, covered } = detectWithWords("AB12CDEFGHIJKLM then GB82 WEST 1234 5698 7654 32");
    expect(boxes.map((box) => kindOf(box.id))).toEqual(["iban"]);
    expect(covered).toEqual(["GB82 WEST 1234 5698 7654 32"]);
  });
});

describe("card numbers", () => {
  it.each([
    ["4242\u00a04242\u00a04242\u00a04242", "4242\u00a04242\u00a04242\u00a04242"],
    ["Card 4242\u202f4242\u202f4242\u202f4242 charged", "4242\u202f4242\u202f4242\u202f4242"],
    // what the first form of the pattern accepted stays accepted
    ["1234\u00a04242 4242 4242 4242", "4242 4242 4242 4242"],
    ["4242 4242 4242 4242 123", "4242 4242 4242 4242"],
  ])("%j is a card number", (text, value) => {
    const [box] = detectInTextItem({ str: text, ...ITEM }, "blackout");
    expect(kindOf(box.id)).toBe("card");
    expect(box.valuePreview).toBe(`Card: •••• ${value.replace(/\D/g, "").slice(-4)}`);
  });

  it("boxes the card's words when a card number and an IBAN share the text", () => {
    const { boxes, covered } = detectWithWords("Card 4242 4242 4242 4242 IBAN GB82 WEST 1234");
    expect(boxes.map((box) => kindOf(box.id))).toEqual(["card"]);
    expect(covered).toEqual(["4242 4242 4242 4242"]);
  });
});

// Registered IBAN lengths, one country for each length from 15 to 33 and the busiest countries.
const COUNTRY_LENGTHS: [string, number][] = [
  ["NO", 15],
  ["BE", 16],
  ["DK", 18],
  ["NL", 18],
  ["MK", 19],
  ["SI", 19],
  ["AT", 20],
  ["EE", 20],
  ["CH", 21],
  ["LV", 21],
  ["DE", 22],
  ["GB", 22],
  ["IE", 22],
  ["GI", 23],
  ["IL", 23],
  ["ES", 24],
  ["SE", 24],
  ["CZ", 24],
  ["PT", 25],
  ["IS", 26],
  ["TR", 26],
  ["FR", 27],
  ["IT", 27],
  ["PL", 28],
  ["HU", 28],
  ["BR", 29],
  ["QA", 29],
  ["JO", 30],
  ["KW", 30],
  ["MU", 30],
  ["MT", 31],
  ["SC", 31],
  ["LC", 32],
  ["RU", 33],
];

function makeRandom(seed: number) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

/** A valid IBAN of the country's length: a random account part and the check digits that fit. */
function randomIban(country: string, length: number, random: () => number): string {
  const alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  let account = "";
  for (let i = 0; i < length - 4; i++) {
    // mostly digits, as most account formats are, with a letter now and then
    account +=
      random() < 0.8 ? alphabet[Math.floor(random() * 10)] : alphabet[Math.floor(random() * 36)];
  }
  for (let check = 2; check <= 98; check++) {
    const iban = `${country}${String(check).padStart(2, "0")}${account}`;
    if (isIbanValid(iban)) return iban;
  }
  throw new Error("no check digits fit");
}

const grouped = (iban: string) => iban.replace(/(.{4})(?=.)/g, "$1 ");

describe("random valid IBANs of every country length", () => {
  const random = makeRandom(1316);
  const samples = COUNTRY_LENGTHS.flatMap(([country, length]) =>
    Array.from({ length: 12 }, () => randomIban(country, length, random)),
  );

  it.each(["compact", "grouped", "grouped in running text"])("are boxed as IBANs, %s", (form) => {
    let cardLike = 0;
    for (const iban of samples) {
      const value = form === "compact" ? iban : grouped(iban);
      const text = form === "grouped in running text" ? `Pay to ${value} by Friday` : value;
      const card = /\b(?:\d[ -]*?){13,19}\b/.exec(text);
      if (card && isLuhnValid(card[0])) cardLike++;
      const { boxes, covered } = detectWithWords(text);
      expect(
        boxes.map((box) => kindOf(box.id)),
        text,
      ).toEqual(["iban"]);
      // The longest prefix that passes is boxed: now and then (one in 97 for each word) the
      // words after it complete a valid number too, and are covered with it.
      expect(covered, text).toHaveLength(1);
      expect(covered[0].startsWith(value) && isIbanValid(covered[0]), covered[0]).toBe(true);
    }
    // The sample holds IBANs whose digits pass for a card number, which the card rule leaves alone.
    if (form !== "compact") expect(cardLike).toBeGreaterThan(0);
  });
});
