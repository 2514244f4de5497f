// The text recognisers: one text item yields at most one box, from the first rule in order that
// fires; a run joined from several items yields one for every value in it. The patterns are the
// product's own (a redundant escape included); the IBAN and card patterns take every length the
// check allows and the same blanks as the others. They run without the `u` flag, so `\b`, `\d`
// and case folding stay ASCII-only while `\s` and trimming take every Unicode blank.

import type { WordLocator } from "./geometry";
import type { BoxCategory, BoxRect, BoxType, RedactionBox, RedactionStyle } from "../model/records";

/** One text item as the recognisers see it: trimmed text and the padded item rectangle. */
export interface ScanItem {
  str: string;
  leftPct: number;
  topPct: number;
  widthPct: number;
  heightPct: number;
  /** 1-based page number. */
  page: number;
  /** Position of the item in its page's list of text items, blank items counted. */
  index: number;
  /** Present only when the item carries word boxes that index `str` as it stands. */
  locate?: WordLocator;
}

/* eslint-disable no-useless-escape */
const SSN = /\b(?!000|666|9\d{2})\d{3}[-\s](?!00)\d{2}[-\s](?!0000)\d{4}\b/;
const NINO = /\b[A-CEGHJ-PR-TW-Z][A-CEGHJ-NPR-TW-Z]\s*\d{2}\s*\d{2}\s*\d{2}\s*[A-D]\b/i;
const CARD = /\b(?:\d[ \u00A0\u202F-]*?){13,19}\b/;
// The first form of the pattern: a number it accepts stays a card number even where the wider
// blank set lets the match start or end elsewhere.
const CARD_ASCII = /\b(?:\d[ -]*?){13,19}\b/;
const MASKED_CARD = /(?:Card|Account)?[\s:]*(?:[\*•]{4}[\s-]?){1,3}(\d{4})\b/i;
const MASKED_CARD_CONTEXT = /(?:card|ending|••••|\*\*\*\*)/i;
// 15 to 34 letters and digits, as the check allows, with blanks between the groups.
const IBAN = /\b[A-Z]{2}\d{2}(?:\s*[A-Z0-9]){11,30}\b/gi;
const BANK_NUMBER =
  /(?:Account\s*(?:No\.?|Number|#)|Sort\s*Code|Routing\s*(?:No\.?|Number|#)|ABA)[\s:#]+([0-9\-\s]{6,16})/i;
const EMAIL = /\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,7}\b/;
const UK_MOBILE = /(?:\+44\s*7\d{3}|\b07\d{3})\s*\d{3}\s*\d{3}\b/;
const LABELLED_PHONE =
  /(?:Mobile|Cell|Direct|Home\s*Tel|Personal\s*Phone)[\s:#]+(\+?[0-9\s().-]{9,16})/i;
/* eslint-enable no-useless-escape */

// Freephone, shared-cost and national-rate numbers belong to businesses, not people. Only some
// of them are listed in their +44 form as well.
const UK_NON_PERSONAL = /^(?:0800|0808|0845|0870|0844|0300|0333|0345|44800|44808|44333|44300)/;
const NORTH_AMERICAN_TOLL_FREE = /^1?(?:800|888|877|866|855|844|833)/;

const NON_DIGITS = /\D/g;
const IBAN_MIN_LENGTH = 15;
const WHITE_SPACE = /\s/;
const WIDE_BLANK = /[\u00A0\u202F]/;
const NON_ALPHANUMERIC = /[^A-Z0-9]/gi;

const digitsOf = (text: string) => text.replace(NON_DIGITS, "");

/** Luhn check over the ASCII digits of `text`; 13 to 19 digits, as card numbers have. */
export function isLuhnValid(text: string): boolean {
  const digits = digitsOf(text);
  if (digits.length < 13 || digits.length > 19) return false;
  let sum = 0;
  for (let i = digits.length - 1, doubled = false; i >= 0; i--, doubled = !doubled) {
    let digit = digits.charCodeAt(i) - 48;
    if (doubled) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
  }
  return sum % 10 === 0;
}

/** The IBAN check (mod 97 of the rearranged number equals 1), blanks and case ignored. */
export function isIbanValid(text: string): boolean {
  const iban = text.replace(NON_ALPHANUMERIC, "").toUpperCase();
  if (iban.length < 15 || iban.length > 34) return false;
  const rearranged = iban.slice(4) + iban.slice(0, 4);
  let numeric = "";
  for (const char of rearranged) {
    const code = char.charCodeAt(0);
    numeric += code >= 65 ? String(code - 55) : char;
  }
  // Seven digits after a remainder below 97 stay well inside exact integer range.
  let remainder = 0;
  for (let i = 0; i < numeric.length; i += 7) {
    remainder = Number(String(remainder) + numeric.slice(i, i + 7)) % 97;
  }
  return remainder === 1;
}

/** True for toll-free and non-geographic numbers, which are never flagged as personal. */
export function isNonPersonalPhone(text: string): boolean {
  const digits = digitsOf(text);
  return UK_NON_PERSONAL.test(digits) || NORTH_AMERICAN_TOLL_FREE.test(digits);
}

/** A match made by hand: `text` found at `index`. */
function matchAt(text: string, index: number): RegExpExecArray {
  return Object.assign([text], { index, input: text, groups: undefined }) as RegExpExecArray;
}

/**
 * The first valid IBAN in the text at or after `from`. A candidate that fails the check may have
 * run on into the words after it ("… 7654 32 is the account"), so its prefixes that end where a
 * blank follows are tried, longest first, down to the shortest length the check accepts.
 */
function findIban(text: string, from = 0): RegExpExecArray | null {
  IBAN.lastIndex = from;
  for (let match = IBAN.exec(text); match; match = IBAN.exec(text)) {
    const candidate = match[0];
    if (isIbanValid(candidate)) return match;
    for (let end = candidate.length - 1; end > 0; end--) {
      if (!WHITE_SPACE.test(candidate[end]) || WHITE_SPACE.test(candidate[end - 1])) continue;
      const prefix = candidate.slice(0, end);
      if (prefix.replace(NON_ALPHANUMERIC, "").length < IBAN_MIN_LENGTH) break;
      if (isIbanValid(prefix)) return matchAt(prefix, match.index);
    }
    // Not an IBAN here; the next candidate may begin inside this one.
    IBAN.lastIndex = match.index + 1;
  }
  return null;
}

/** Card digits that are part of a valid IBAN in the same text are the IBAN's, not a card's. */
function liesInIban(text: string, card: RegExpExecArray): boolean {
  const cardEnd = card.index + card[0].length;
  for (let iban = findIban(text); iban; iban = findIban(text, iban.index + 1)) {
    if (iban.index > card.index) return false;
    if (cardEnd <= iban.index + iban[0].length) return true;
  }
  return false;
}

/** What a rule found: the match, the group that is boxed (0: the whole match), the preview. */
interface Finding {
  match: RegExpExecArray;
  group: number;
  valuePreview: string;
}

/** What one pass over the text tells about it, enough to skip rules that cannot match. */
interface TextProfile {
  digits: number;
  hasAt: boolean;
  hasMask: boolean;
}

interface Rule {
  kind: string;
  refCode: string;
  category: BoxCategory;
  type: BoxType;
  label: string;
  /** False only when no match is possible; most statement lines fail every rule, cheaply here. */
  mayFire(profile: TextProfile): boolean;
  find(text: string): Finding | null;
}

function profileOf(text: string): TextProfile {
  let digits = 0;
  let hasAt = false;
  let hasMask = false;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 48 && code <= 57) digits++;
    else if (code === 64) hasAt = true;
    else if (code === 42 || code === 0x2022) hasMask = true;
  }
  return { digits, hasAt, hasMask };
}

const lastDigits = (text: string) => digitsOf(text).slice(-4);

// Only the first match of each pattern counts: a rule whose first match fails its validator does
// not look further along the text; the next rule is tried instead.
const RULES: readonly Rule[] = [
  {
    kind: "ssn",
    refCode: "SSN",
    category: "identity",
    type: "ssn",
    label: "Social Security Number",
    mayFire: (p) => p.digits >= 9,
    find(text) {
      const match = SSN.exec(text);
      return match && { match, group: 0, valuePreview: `SSN: ***-**-${match[0].slice(-4)}` };
    },
  },
  {
    kind: "nino",
    refCode: "NINO",
    category: "identity",
    type: "nino",
    label: "National Insurance No",
    mayFire: (p) => p.digits >= 6,
    find(text) {
      const match = NINO.exec(text);
      return match && { match, group: 0, valuePreview: `NINO: ${match[0].slice(0, 4)}...` };
    },
  },
  {
    kind: "card",
    refCode: "CARD",
    category: "financial",
    type: "credit_card",
    label: "Credit Card Number",
    mayFire: (p) => p.digits >= 13,
    find(text) {
      let match = CARD.exec(text);
      // Only a match through one of the wider blanks can differ from the first form's.
      if (match && !isLuhnValid(match[0]) && WIDE_BLANK.test(match[0])) {
        match = CARD_ASCII.exec(text);
      }
      if (!match || !isLuhnValid(match[0]) || liesInIban(text, match)) return null;
      return { match, group: 0, valuePreview: `Card: •••• ${lastDigits(match[0])}` };
    },
  },
  {
    kind: "card-masked",
    refCode: "CARD",
    category: "financial",
    type: "credit_card",
    label: "Masked Card Number",
    mayFire: (p) => p.hasMask && p.digits >= 4,
    find(text) {
      const match = MASKED_CARD.exec(text);
      if (!match || !MASKED_CARD_CONTEXT.test(text)) return null;
      return { match, group: 0, valuePreview: `Card: •••• ${match[1]}` };
    },
  },
  {
    kind: "iban",
    refCode: "IBAN",
    category: "financial",
    type: "bank_account",
    label: "IBAN Bank Account",
    mayFire: (p) => p.digits >= 2,
    find(text) {
      const match = findIban(text);
      return match && { match, group: 0, valuePreview: `IBAN: ${match[0].slice(0, 10)}...` };
    },
  },
  {
    kind: "bank",
    refCode: "BANK",
    category: "financial",
    type: "bank_account",
    label: "Bank Account / Sort Code",
    mayFire: (p) => p.digits >= 6,
    find(text) {
      const match = BANK_NUMBER.exec(text);
      if (!match || digitsOf(match[1]).length < 6) return null;
      return { match, group: 1, valuePreview: `Account: •••${lastDigits(match[1])}` };
    },
  },
  {
    kind: "email",
    refCode: "EMAIL",
    category: "contact",
    type: "email",
    label: "Direct Email",
    mayFire: (p) => p.hasAt,
    find(text) {
      const match = EMAIL.exec(text);
      return match && { match, group: 0, valuePreview: match[0] };
    },
  },
  {
    kind: "phone",
    refCode: "PHONE",
    category: "contact",
    type: "phone",
    label: "Personal Phone",
    // a labelled number may hold no digit at all
    mayFire: () => true,
    find(text) {
      const mobile = UK_MOBILE.exec(text);
      const match = mobile ?? LABELLED_PHONE.exec(text);
      if (!match) return null;
      const group = mobile ? 0 : 1;
      const number = match[group];
      if (isNonPersonalPhone(number)) return null;
      return { match, group, valuePreview: `Phone: ${number.trim()}` };
    },
  },
];

/**
 * The rules whose label names the value after it, as they read a label that ends one cell of a
 * row and the value that begins the next: only the labelled numbers, as a number with no label
 * is found in its own cell.
 */
const LABELLED_RULES: readonly Rule[] = [
  RULES.find((rule) => rule.kind === "bank")!,
  {
    ...RULES.find((rule) => rule.kind === "phone")!,
    find(text) {
      const match = LABELLED_PHONE.exec(text);
      if (!match || isNonPersonalPhone(match[1])) return null;
      return { match, group: 1, valuePreview: `Phone: ${match[1].trim()}` };
    },
  },
];

/** A label that may name the value in the next cell; the rules above decide. */
const LABEL_AT_END = /(?:No\.?|Number|#|Code|ABA|Mobile|Cell|Direct|Tel|Phone)[\s:#]*$/i;

/** Whether the text ends in a label that a value in the next cell may belong to. */
export function endsInLabel(text: string): boolean {
  return LABEL_AT_END.test(text.length > 40 ? text.slice(-40) : text);
}

/**
 * The box of a labelled value whose label ends the item before it on its line (`label`, its
 * trimmed text) and whose value begins `value`: the value's own glyphs or words are boxed,
 * never the label's.
 */
export function detectLabelledValue(
  label: string,
  value: ScanItem,
  style: RedactionStyle,
): RedactionBox[] {
  const offset = label.length + 1;
  const text = `${label} ${value.str}`;
  for (const rule of LABELLED_RULES) {
    const finding = rule.find(text);
    if (!finding) continue;
    const { match, group } = finding;
    const found = match[group] ?? "";
    const start = match.index + match[0].indexOf(found) + (found.length - found.trimStart().length);
    if (match.index >= label.length || start < offset) continue;
    const locate = value.locate;
    const across: ScanItem = {
      ...value,
      str: text,
      locate: (from, length) => (locate ? locate(from - offset, length) : null),
    };
    return [boxOf(across, rule, finding, style)];
  }
  return [];
}

/** Four base-36 digits of a random fraction; `toString(36)` gives fewer when the tail is zeros. */
function randomPart(): string {
  return Math.random().toString(36).slice(2, 6).padEnd(4, "0");
}

/** The first rule in order that fires on the text, with what it found. */
function firstFinding(text: string): { rule: Rule; finding: Finding } | null {
  const profile = profileOf(text);
  for (const rule of RULES) {
    if (!rule.mayFire(profile)) continue;
    const finding = rule.find(text);
    if (finding) return { rule, finding };
  }
  return null;
}

function boxOf(item: ScanItem, rule: Rule, finding: Finding, style: RedactionStyle): RedactionBox {
  return {
    id: [rule.kind, item.page, item.index, Date.now(), randomPart()].join("-"),
    refCode: rule.refCode,
    category: rule.category,
    type: rule.type,
    label: rule.label,
    valuePreview: finding.valuePreview,
    bbox: boxForMatch(item, finding.match, finding.group),
    active: true,
    page: item.page,
    style,
  };
}

/** The box of the first rule that fires on the item's text, as a list of zero or one. */
export function detectInTextItem(item: ScanItem, style: RedactionStyle): RedactionBox[] {
  const text = item.str.trim();
  if (text.length < 4) return [];
  const found = firstFinding(text);
  return found ? [boxOf(item, found.rule, found.finding, style)] : [];
}

/**
 * Every value in a run joined from several items, in text order. A joined line can hold a card
 * number and an IBAN side by side, each covering only its own pieces, so after a finding the
 * text before and after it are searched again.
 */
export function detectEveryInTextItem(item: ScanItem, style: RedactionStyle): RedactionBox[] {
  const text = item.str.trim();
  const found: { at: number; box: RedactionBox }[] = [];
  const pending: [number, number][] = [[0, text.length]];
  while (pending.length > 0) {
    const [from, to] = pending.pop()!;
    const part = text.slice(from, to);
    if (part.trim().length < 4) continue;
    const first = firstFinding(part);
    if (!first) continue;
    const { match } = first.finding;
    const shifted = Object.assign([...match], {
      index: from + match.index,
      input: text,
      groups: match.groups,
    }) as RegExpExecArray;
    const finding = { ...first.finding, match: shifted };
    found.push({ at: shifted.index, box: boxOf(item, first.rule, finding, style) });
    pending.push([from, shifted.index], [shifted.index + match[0].length, to]);
  }
  return found.sort((a, b) => a.at - b.at).map(({ box }) => box);
}

/**
 * The words under a match or one of its groups; the whole item when it has no word boxes or the
 * words cannot place the text.
 */
function boxForMatch(item: ScanItem, match: RegExpExecArray, group: number): BoxRect {
  const whole: BoxRect = {
    x: Math.max(0, item.leftPct),
    y: Math.max(0, item.topPct),
    w: Math.min(100 - item.leftPct, item.widthPct),
    h: Math.min(100 - item.topPct, item.heightPct),
  };
  if (!item.locate) return whole;
  const value = match[group] ?? match[0];
  let start = match.index;
  if (group > 0) {
    const within = match[0].indexOf(value);
    if (within < 0) return whole;
    start += within;
  }
  const trimmed = value.trim();
  if (!trimmed) return whole;
  start += value.length - value.trimStart().length;
  return item.locate(start, trimmed.length) ?? whole;
}
