import type { BoxCategory, BoxType, RedactionBox, RedactionStyle } from "../model/records";

// The two built-in samples are recognised by exact file name and get these boxes instead of
// detection. The start screen draws them so that each box covers the value it names.

export const SAMPLE_STATEMENT_NAME = "Confidential_Sample_Statement.png";
export const SAMPLE_PHOTO_NAME = "Camera_Family_Photo.jpg";

export const SAMPLE_STATEMENT_SIZE = { width: 680, height: 900 } as const;
export const SAMPLE_PHOTO_SIZE = { width: 960, height: 720 } as const;

/** The fictitious account holder's address the statement prints in its e-mail row. */
export const SAMPLE_STATEMENT_EMAIL = "marten.quillby@harrowgate-capital.com";

interface SampleBoxSpec {
  id: string;
  refCode: string;
  category: BoxCategory;
  type: BoxType;
  label: string;
  valuePreview: string;
  /** Pixels of the sample canvas: x, y, width, height. */
  pixels: readonly [number, number, number, number];
  style: RedactionStyle;
}

const STATEMENT_BOXES: readonly SampleBoxSpec[] = [
  {
    id: "sample-ssn",
    refCode: "SSN-01",
    category: "identity",
    type: "ssn",
    label: "Social Security Number",
    valuePreview: "372-51-8406",
    pixels: [200, 188, 160, 22],
    style: "blackout",
  },
  {
    id: "sample-email",
    refCode: "EML-01",
    category: "contact",
    type: "email",
    label: "Direct Contact Email",
    valuePreview: SAMPLE_STATEMENT_EMAIL,
    pixels: [200, 228, 375, 22],
    style: "blackout",
  },
  {
    id: "sample-iban",
    refCode: "IBAN-01",
    category: "financial",
    type: "iban",
    label: "Bank Routing / IBAN",
    valuePreview: "GB56QXRV20713558820461",
    pixels: [200, 308, 300, 22],
    style: "blackout",
  },
  {
    id: "sample-card",
    refCode: "CC-01",
    category: "financial",
    type: "credit-card",
    label: "Corporate Credit Card",
    valuePreview: "4716-2093-5581-7742",
    pixels: [200, 348, 255, 22],
    style: "blackout",
  },
];

const PHOTO_BOXES: readonly SampleBoxSpec[] = [
  {
    id: "sample-face",
    refCode: "FACE-01",
    category: "faces",
    type: "face",
    label: "Detected Face",
    valuePreview: "Face (Camera Photo)",
    pixels: [370, 170, 220, 220],
    style: "blur",
  },
];

function toBoxes(
  specs: readonly SampleBoxSpec[],
  size: { width: number; height: number },
): RedactionBox[] {
  return specs.map(({ pixels: [x, y, w, h], ...spec }) => ({
    id: spec.id,
    refCode: spec.refCode,
    category: spec.category,
    type: spec.type,
    label: spec.label,
    valuePreview: spec.valuePreview,
    bbox: {
      x: (x / size.width) * 100,
      y: (y / size.height) * 100,
      w: (w / size.width) * 100,
      h: (h / size.height) * 100,
    },
    active: true,
    page: 1,
    style: spec.style,
  }));
}

/** The fixed boxes of a sample, by exact (case-sensitive) name; null for any other file. */
export function sampleBoxesFor(name: string): RedactionBox[] | null {
  if (name === SAMPLE_STATEMENT_NAME) return toBoxes(STATEMENT_BOXES, SAMPLE_STATEMENT_SIZE);
  if (name === SAMPLE_PHOTO_NAME) return toBoxes(PHOTO_BOXES, SAMPLE_PHOTO_SIZE);
  return null;
}
