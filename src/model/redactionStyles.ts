// The redaction styles, one record each. The toolbar's buttons, the number keys and the
// one-click switch of a box all read this table; painting and preview switch over `RedactionStyle`
// exhaustively, so a new row fails to compile until both know how to draw it.

interface StyleRecord {
  id: string;
  /** The toolbar button's text. */
  label: string;
  /** The toolbar button's title. */
  title: string;
  /** The key value that chooses the style, or null when no key does. */
  key: string | null;
  /** Place in the one-click switch of a box (0 first), or null for a style it never reaches. */
  cycle: number | null;
}

export const REDACTION_STYLES = [
  {
    id: "blackout",
    label: "Blackout",
    title: "Blackout: Solid opaque black legal censor box",
    key: "1",
    cycle: 0,
  },
  {
    id: "whiteout",
    label: "Whiteout",
    title: "Whiteout: Paper-matching pure white erasure (makes text disappear cleanly)",
    key: "2",
    cycle: 1,
  },
  {
    id: "custom",
    label: "Color",
    title: "Color: Choose a custom corporate or brand color",
    key: "3",
    cycle: null,
  },
  {
    id: "blur",
    label: "Blur",
    title: "Blur: Gaussian blur mask (recommended for faces & photos)",
    key: "4",
    cycle: 2,
  },
  {
    id: "mosaic",
    label: "Mosaic",
    title: "Mosaic: Blocky pixelated privacy filter (great for faces)",
    key: null,
    cycle: null,
  },
] as const satisfies readonly StyleRecord[];

export type RedactionStyle = (typeof REDACTION_STYLES)[number]["id"];

/** The style a key value chooses, if any. */
export function styleForKey(key: string): RedactionStyle | null {
  return REDACTION_STYLES.find((style) => style.key === key)?.id ?? null;
}

const CYCLE: readonly RedactionStyle[] = REDACTION_STYLES.filter((style) => style.cycle !== null)
  .sort((a, b) => (a.cycle ?? 0) - (b.cycle ?? 0))
  .map((style) => style.id);

/** The one-click style switch of a box; a style outside the cycle goes to its first place. */
export function nextStyle(style: RedactionStyle): RedactionStyle {
  const place = CYCLE.indexOf(style);
  return CYCLE[place < 0 ? 0 : (place + 1) % CYCLE.length];
}

/** For a switch that must name every style: reaching it is a compile error. */
export function unknownStyle(style: never): never {
  throw new Error(`Unknown redaction style: ${String(style)}`);
}
