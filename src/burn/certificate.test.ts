import { describe, expect, it } from "vitest";
import type { RedactionBox } from "../model/records";
import { customBox } from "../model/records.testing";
import { buildCertificate, certificateFilename, serializeCertificate } from "./certificate";

let serial = 0;
function box(fields: Partial<RedactionBox>): RedactionBox {
  serial += 1;
  return customBox({
    id: `b${serial}`,
    refCode: `R-${serial}`,
    label: "Box",
    bbox: { x: 1, y: 1, w: 1, h: 1 },
    style: "blackout",
    ...fields,
  });
}

const document = {
  name: 'Q3 "final" \\ statement.pdf',
  type: "pdf" as const,
  originalSha256: "a".repeat(64),
  totalPages: 3,
};
const issuedAt = new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6));

const boxes = [
  box({ category: "financial", type: "credit_card" }),
  box({ category: "custom", type: "search", valuePreview: "Acme" }),
  box({ category: "identity", type: "ssn" }),
  box({ category: "custom", type: "search", valuePreview: "acme" }),
  box({ category: "custom", type: "search", valuePreview: "Acme" }),
  box({ category: "custom", type: "search", valuePreview: "Dismissed", active: false }),
  box({ category: "contact", type: "email", active: false }),
  box({ category: "custom", type: "custom" }),
];

const expectedText = `{
  "product": "Velmora Studio",
  "certificate_type": "Cryptographic Certificate of Destruction (100% On-Device)",
  "version": "1.0",
  "issued_at": "2026-01-02T03:04:05.006Z",
  "document": {
    "original_filename": "Q3 \\"final\\" \\\\ statement.pdf",
    "file_type": "pdf",
    "original_sha256": "${"a".repeat(64)}",
    "sanitized_sha256": "${"b".repeat(64)}",
    "total_pages": 3
  },
  "redaction_metrics": {
    "total_redactions_applied": 6,
    "breakdown": {
      "financial": 1,
      "identity": 1,
      "contact": 0,
      "faces": 0,
      "custom": 4
    },
    "find_and_redact_terms": [
      "Acme",
      "acme"
    ],
    "vector_glyph_entropy": "ZERO_RESIDUAL_VECTORS",
    "metadata_scrubbed": true,
    "exif_gps_erased": true
  },
  "privacy_guarantee": "Processed 100% on-device. The document was never uploaded to any server.",
  "certified_by": "Müller & Söhne \\"GmbH\\"\\n"
}`;

describe("destruction certificate", () => {
  const input = {
    document,
    appliedBoxes: boxes,
    sanitizedSha256: "b".repeat(64),
    stripExifGps: true,
    metadataScrubbed: true,
    issuedAt,
  };

  it("is written in its fixed key order with escapes only where JSON needs them", () => {
    const text = serializeCertificate(
      buildCertificate({ ...input, firmName: 'Müller & Söhne "GmbH"\n' }),
    );
    expect(text).toBe(expectedText);
  });

  it.each([
    { name: "absent", firmName: undefined },
    { name: "empty", firmName: "" },
  ])("ends with the privacy guarantee when the firm name is $name", ({ firmName }) => {
    const certificate = buildCertificate({ ...input, firmName });
    expect(Object.keys(certificate).at(-1)).toBe("privacy_guarantee");
    expect(serializeCertificate(certificate).endsWith('server."\n}')).toBe(true);
  });

  it("keeps a name of blanks exactly as stored", () => {
    expect(buildCertificate({ ...input, firmName: "  " }).certified_by).toBe("  ");
  });

  it("counts nothing and writes an empty term list when no box was applied", () => {
    const text = serializeCertificate(
      buildCertificate({
        ...input,
        appliedBoxes: [],
        stripExifGps: false,
        metadataScrubbed: false,
      }),
    );
    expect(text).toContain('"total_redactions_applied": 0,');
    expect(text).toContain('"find_and_redact_terms": [],');
    expect(text).toContain('"metadata_scrubbed": false,');
    expect(text).toContain('"exif_gps_erased": false');
  });

  it.each([
    ["sanitized_report.pdf", "Velmora_Certificate_sanitized_report.json"],
    ["sanitized_IMG_0042.png", "Velmora_Certificate_sanitized_IMG_0042.json"],
    ["sanitized_archive.tar.pdf", "Velmora_Certificate_sanitized_archive.tar.json"],
    ["sanitized_noextension", "Velmora_Certificate_sanitized_noextension.json"],
    ["sanitized_v1.", "Velmora_Certificate_sanitized_v1..json"],
  ])("is handed out for %s as %s", (output, expected) => {
    expect(certificateFilename(output)).toBe(expected);
  });
});
