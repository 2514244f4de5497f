// The checks a found value must pass before it is boxed: the card and IBAN check digits and the
// phone ranges that belong to businesses; and the IBAN search, which leans on the IBAN check to
// tell where an IBAN ends.

// 15 to 34 letters and digits, as the check allows, with blanks between the groups.
const IBAN = /\b[A-Z]{2}\d{2}(?:\s*[A-Z0-9]){11,30}\b/gi;

// Freephone, shared-cost and national-rate numbers belong to businesses, not people. Only some
// of them are listed in their +44 form as well.
const UK_NON_PERSONAL = /^(?:0800|0808|0845|0870|0844|0300|0333|0345|44800|44808|44333|44300)/;
const NORTH_AMERICAN_TOLL_FREE = /^1?(?:800|888|877|866|855|844|833)/;

const NON_DIGITS = /\D/g;
const IBAN_MIN_LENGTH = 15;
const WHITE_SPACE = /\s/;
const NON_ALPHANUMERIC = /[^A-Z0-9]/gi;

/** The ASCII digits of `text`, in order. */
export const digitsOf = (text: string) => text.replace(NON_DIGITS, "");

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
export function findIban(text: string, from = 0): RegExpExecArray | null {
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
export function liesInIban(text: string, card: RegExpExecArray): boolean {
  const cardEnd = card.index + card[0].length;
  for (let iban = findIban(text); iban; iban = findIban(text, iban.index + 1)) {
    if (iban.index > card.index) return false;
    if (cardEnd <= iban.index + iban[0].length) return true;
  }
  return false;
}
