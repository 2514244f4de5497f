// The studio's tools, one record each; the toolbar's buttons and the keyboard read this table.

interface ToolRecord {
  id: string;
  /** The toolbar button's text. */
  label: string;
  /** The toolbar button's title, naming the key. */
  title: string;
  /** Key values (compared in lower case) that choose the tool. */
  keys: readonly string[];
  /** True when the tool is held with its key rather than chosen: it lasts while the key is down. */
  held: boolean;
}

export const TOOLS = [
  {
    id: "select",
    label: "Select",
    title: "Select & Move (V): Click to select, move, or resize any box using 8 handles",
    keys: ["v", "s"],
    held: false,
  },
  {
    id: "draw",
    label: "Draw Zone",
    title: "Draw Custom Zone (D): Drag anywhere on the document to redact a new area",
    keys: ["d"],
    held: false,
  },
  {
    id: "pan",
    label: "Pan",
    title: "Pan Workspace (Space): Click and drag to scroll around zoomed documents",
    keys: [" "],
    held: true,
  },
] as const satisfies readonly ToolRecord[];

export type Tool = (typeof TOOLS)[number]["id"];

/** The tool a key value chooses or holds, if any. */
export function toolForKey(key: string): (typeof TOOLS)[number] | null {
  const lower = key.toLowerCase();
  return TOOLS.find((tool) => (tool.keys as readonly string[]).includes(lower)) ?? null;
}
