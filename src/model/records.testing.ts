// A drawn zone as tests need one: a custom box on page 1, active, with `fields` over it.

import type { RedactionBox } from "./records";

export function customBox(fields: Partial<RedactionBox> = {}): RedactionBox {
  return {
    id: "b",
    refCode: "CZ-01",
    category: "custom",
    type: "custom",
    label: "Custom Redaction #1",
    valuePreview: "",
    bbox: { x: 10, y: 10, w: 10, h: 2 },
    active: true,
    page: 1,
    style: "whiteout",
    ...fields,
  };
}
