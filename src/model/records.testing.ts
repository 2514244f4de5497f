// Boxes as tests need them: every field filled with something plausible, `fields` over it.

import type { RedactionBox } from "./records";

/** A drawn zone: a custom box on page 1, active. */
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

/** A box as detection makes one: a social security number on page 1, blacked out. */
export function detectedBox(fields: Partial<RedactionBox> = {}): RedactionBox {
  return customBox({
    id: "ssn-1",
    refCode: "SSN",
    category: "identity",
    type: "ssn",
    label: "Social Security Number",
    valuePreview: "***-**-1234",
    style: "blackout",
    ...fields,
  });
}
