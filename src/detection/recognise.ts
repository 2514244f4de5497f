// The recognisers run over text: one text item yields at most one box, from the first recogniser
// in order that fires; a run joined from several items yields one for every value in it.

import { profileOf, RECOGNISERS, type Finding, type Recogniser } from "./recognisers";
import type { ScanItem } from "./scanItem";
import type { BoxRect, RedactionBox, RedactionStyle } from "../model/records";

/** Four base-36 digits of a random fraction; `toString(36)` gives fewer when the tail is zeros. */
function randomPart(): string {
  return Math.random().toString(36).slice(2, 6).padEnd(4, "0");
}

/** The first recogniser in order that fires on the text, with what it found. */
function firstFinding(text: string): { recogniser: Recogniser; finding: Finding } | null {
  const profile = profileOf(text);
  for (const recogniser of RECOGNISERS) {
    if (!recogniser.mayFire(profile)) continue;
    const finding = recogniser.find(text);
    if (finding) return { recogniser, finding };
  }
  return null;
}

/** The box of what a recogniser found in the item's text. */
export function boxOf(
  item: ScanItem,
  recogniser: Recogniser,
  finding: Finding,
  style: RedactionStyle,
): RedactionBox {
  return {
    id: [recogniser.kind, item.page, item.index, Date.now(), randomPart()].join("-"),
    refCode: recogniser.refCode,
    category: recogniser.category,
    type: recogniser.type,
    label: recogniser.label,
    valuePreview: finding.valuePreview,
    bbox: boxForMatch(item, finding.match, finding.group),
    active: true,
    page: item.page,
    style,
  };
}

/** The box of the first recogniser that fires on the item's text, as a list of zero or one. */
export function detectInTextItem(item: ScanItem, style: RedactionStyle): RedactionBox[] {
  const text = item.str.trim();
  if (text.length < 4) return [];
  const found = firstFinding(text);
  return found ? [boxOf(item, found.recogniser, found.finding, style)] : [];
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
    found.push({ at: shifted.index, box: boxOf(item, first.recogniser, finding, style) });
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
