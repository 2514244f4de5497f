// The text recognisers, one record each: the kind and the words of its boxes, how it finds its
// value and the check the value passes, and where they apply, the words its labels end in (for a
// value in the next cell of a table) and the ends of a line its value may be broken after. The
// patterns are the product's own (a redundant escape included); the IBAN and card patterns take
// every length the check allows and the same blanks as the others. They run without the `u` flag,
// so `\b`, `\d` and case folding stay ASCII-only while `\s` and trimming take every Unicode blank.

import { digitsOf, findIban, isLuhnValid, isNonPersonalPhone, liesInIban } from "./valueChecks";
import type { BoxCategory, BoxType } from "../model/records";

/* eslint-disable no-useless-escape */
const SSN = /\b(?!000|666|9\d{2})\d{3}[-\s](?!00)\d{2}[-\s](?!0000)\d{4}\b/;
const NINO = /\b[A-CEGHJ-PR-TW-Z][A-CEGHJ-NPR-TW-Z]\s*\d{2}\s*\d{2}\s*\d{2}\s*[A-D]\b/i;
const CARD = /\b(?:\d[ \u00A0\u202F-]*?){13,19}\b/;
// The first form of the pattern: a number it accepts stays a card number even where the wider
// blank set lets the match start or end elsewhere.
const CARD_ASCII = /\b(?:\d[ -]*?){13,19}\b/;
const MASKED_CARD = /(?:Card|Account)?[\s:]*(?:[\*•]{4}[\s-]?){1,3}(\d{4})\b/i;
const MASKED_CARD_CONTEXT = /(?:card|ending|••••|\*\*\*\*)/i;
const BANK_NUMBER =
  /(?:Account\s*(?:No\.?|Number|#)|Sort\s*Code|Routing\s*(?:No\.?|Number|#)|ABA)[\s:#]+([0-9\-\s]{6,16})/i;
const EMAIL = /\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,7}\b/;
const UK_MOBILE = /(?:\+44\s*7\d{3}|\b07\d{3})\s*\d{3}\s*\d{3}\b/;
const LABELLED_PHONE =
  /(?:Mobile|Cell|Direct|Home\s*Tel|Personal\s*Phone)[\s:#]+(\+?[0-9\s().-]{9,16})/i;
/* eslint-enable no-useless-escape */

const WIDE_BLANK = /[\u00A0\u202F]/;

/** What a recogniser found: the match, the group that is boxed (0: the whole match), the preview. */
export interface Finding {
  match: RegExpExecArray;
  group: number;
  valuePreview: string;
}

/** What one pass over the text tells about it, enough to skip recognisers that cannot match. */
export interface TextProfile {
  digits: number;
  hasAt: boolean;
  hasMask: boolean;
}

/** How a recogniser reads a label that ends one cell of a row and the value that begins the next. */
interface LabelledValue {
  /** Pattern sources of the words its labels end in, for the end of the label's cell. */
  words: readonly string[];
  /** Its finder over the label, a blank and the next cell's text. */
  find(text: string): Finding | null;
}

/** An end of a line that the start of a value broken there may take. */
export interface OpenEnd {
  /** Pattern source of the end. */
  shape: string;
  /** The most characters the end takes. */
  reach: number;
  /** Pattern sources of the last characters the end finishes with, every way it can. */
  finishes: readonly string[];
  /** The most characters a finish takes. */
  finishReach: number;
}

export interface Recogniser<Kind extends string = string> {
  /** Begins the id of every box it makes. */
  kind: Kind;
  refCode: string;
  category: BoxCategory;
  type: BoxType;
  label: string;
  /** False only when no match is possible; most statement lines fail every recogniser, cheaply here. */
  mayFire(profile: TextProfile): boolean;
  /**
   * Only the first match of its pattern counts: where that fails the check, the next recogniser
   * is tried, not a later match.
   */
  find(text: string): Finding | null;
  /** Present where its value may stand in the cell after its label. */
  labelled?: LabelledValue;
  /** Present where its value may be broken at a line end and go on at the next line's start. */
  openEnds?: readonly OpenEnd[];
}

export function profileOf(text: string): TextProfile {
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

/** The finding over the whole of a match, previewed from its text. */
function whole(match: RegExpExecArray | null, preview: (value: string) => string): Finding | null {
  return match && { match, group: 0, valuePreview: preview(match[0]) };
}

function findBankNumber(text: string): Finding | null {
  const match = BANK_NUMBER.exec(text);
  if (!match || digitsOf(match[1]).length < 6) return null;
  return { match, group: 1, valuePreview: `Account: •••${lastDigits(match[1])}` };
}

/** The phone number in group `group` of the match, unless it is a business's. */
function personalPhone(match: RegExpExecArray | null, group: number): Finding | null {
  if (!match || isNonPersonalPhone(match[group])) return null;
  return { match, group, valuePreview: `Phone: ${match[group].trim()}` };
}

const findLabelledPhone = (text: string) => personalPhone(LABELLED_PHONE.exec(text), 1);

/** Digits and a hyphen: an SSN, a sort code or a card number cut at one of its hyphens. */
const CUT_AT_HYPHEN: OpenEnd = {
  shape: String.raw`\d-`,
  reach: 2,
  finishes: [String.raw`\d-`],
  finishReach: 2,
};

const RECORDS = [
  {
    kind: "ssn",
    refCode: "SSN",
    category: "identity",
    type: "ssn",
    label: "Social Security Number",
    mayFire: (p) => p.digits >= 9,
    find: (text) => whole(SSN.exec(text), (ssn) => `SSN: ***-**-${ssn.slice(-4)}`),
    openEnds: [CUT_AT_HYPHEN],
  },
  {
    kind: "nino",
    refCode: "NINO",
    category: "identity",
    type: "nino",
    label: "National Insurance No",
    mayFire: (p) => p.digits >= 6,
    find: (text) => whole(NINO.exec(text), (nino) => `NINO: ${nino.slice(0, 4)}...`),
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
    // Besides a cut at a hyphen, two of its groups and the blank or hyphen between them.
    openEnds: [
      CUT_AT_HYPHEN,
      {
        shape: String.raw`\d{4}[ -]\d{4}`,
        reach: 9,
        finishes: [String.raw`\d{4}[ -]\d{4}`],
        finishReach: 9,
      },
    ],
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
    find: (text) => whole(findIban(text), (iban) => `IBAN: ${iban.slice(0, 10)}...`),
    // Its country and check digits and the groups after them, up to seven; it finishes with the
    // check digits or with a group after its blank.
    openEnds: [
      {
        shape: String.raw`\b[A-Z]{2}\d{2}(?:\s[A-Z0-9]{1,4})*`,
        reach: 40,
        finishes: [String.raw`[A-Z]{2}\d{2}`, String.raw`\s[A-Z0-9]{1,4}`],
        finishReach: 5,
      },
    ],
  },
  {
    kind: "bank",
    refCode: "BANK",
    category: "financial",
    type: "bank_account",
    label: "Bank Account / Sort Code",
    mayFire: (p) => p.digits >= 6,
    find: findBankNumber,
    labelled: { words: [String.raw`No\.?`, "Number", "#", "Code", "ABA"], find: findBankNumber },
    openEnds: [CUT_AT_HYPHEN],
  },
  {
    kind: "email",
    refCode: "EMAIL",
    category: "contact",
    type: "email",
    label: "Direct Email",
    mayFire: (p) => p.hasAt,
    find: (text) => whole(EMAIL.exec(text), (email) => email),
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
      return mobile ? personalPhone(mobile, 0) : findLabelledPhone(text);
    },
    // Across cells only a labelled number is read: a mobile number is found in its own cell.
    labelled: { words: ["Mobile", "Cell", "Direct", "Tel", "Phone"], find: findLabelledPhone },
  },
] as const satisfies readonly Recogniser[];

/** The kinds of value the recognisers find. */
export type RecogniserKind = (typeof RECORDS)[number]["kind"];

/**
 * The recognisers in the order they are tried: one text item yields at most one box, from the
 * first that fires.
 */
export const RECOGNISERS: readonly Recogniser<RecogniserKind>[] = RECORDS;
