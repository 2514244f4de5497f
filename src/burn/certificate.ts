// The destruction certificate: what was burned, the digests before and after, and who certifies
// it. Keys are written in a fixed order at every level, so objects are built literally.
import type { BoxCategory, RedactionBox } from "../model/records";

export interface CertificateDocument {
  original_filename: string;
  file_type: "pdf" | "image";
  original_sha256: string;
  sanitized_sha256: string;
  total_pages: number;
}

export interface CertificateMetrics {
  total_redactions_applied: number;
  breakdown: Record<"financial" | "identity" | "contact" | "faces" | "custom", number>;
  find_and_redact_terms: string[];
  vector_glyph_entropy: "ZERO_RESIDUAL_VECTORS";
  metadata_scrubbed: boolean;
  exif_gps_erased: boolean;
}

export interface DestructionCertificate {
  product: "Velmora Studio";
  certificate_type: "Cryptographic Certificate of Destruction (100% On-Device)";
  version: "1.0";
  issued_at: string;
  document: CertificateDocument;
  redaction_metrics: CertificateMetrics;
  privacy_guarantee: "Processed 100% on-device. The document was never uploaded to any server.";
  certified_by?: string;
}

export interface CertificateInput {
  document: {
    name: string;
    type: "pdf" | "image";
    originalSha256: string;
    totalPages: number;
  };
  /** The boxes that were burned (the active ones), in list order. */
  appliedBoxes: readonly RedactionBox[];
  sanitizedSha256: string;
  /** The metadata mode when the burn started. */
  stripExifGps: boolean;
  /** False only when source metadata was written back into the output. */
  metadataScrubbed: boolean;
  firmName?: string;
  issuedAt: Date;
}

const BREAKDOWN_ORDER: readonly BoxCategory[] = [
  "financial",
  "identity",
  "contact",
  "faces",
  "custom",
];

function searchTerms(boxes: readonly RedactionBox[]): string[] {
  const seen = new Set<string>();
  for (const box of boxes) {
    if (box.active && box.type === "search") seen.add(box.valuePreview);
  }
  return [...seen];
}

export function buildCertificate(input: CertificateInput): DestructionCertificate {
  const applied = input.appliedBoxes.filter((box) => box.active);
  const breakdown = {} as CertificateMetrics["breakdown"];
  for (const category of BREAKDOWN_ORDER) {
    breakdown[category] = applied.filter((box) => box.category === category).length;
  }
  const certificate: DestructionCertificate = {
    product: "Velmora Studio",
    certificate_type: "Cryptographic Certificate of Destruction (100% On-Device)",
    version: "1.0",
    issued_at: input.issuedAt.toISOString(),
    document: {
      original_filename: input.document.name,
      file_type: input.document.type,
      original_sha256: input.document.originalSha256,
      sanitized_sha256: input.sanitizedSha256,
      total_pages: input.document.totalPages,
    },
    redaction_metrics: {
      total_redactions_applied: applied.length,
      breakdown,
      find_and_redact_terms: searchTerms(applied),
      vector_glyph_entropy: "ZERO_RESIDUAL_VECTORS",
      metadata_scrubbed: input.metadataScrubbed,
      exif_gps_erased: input.stripExifGps,
    },
    privacy_guarantee: "Processed 100% on-device. The document was never uploaded to any server.",
  };
  if (typeof input.firmName === "string" && input.firmName !== "") {
    certificate.certified_by = input.firmName;
  }
  return certificate;
}

/** Two-space JSON; only quotation marks, backslashes and control characters are escaped. */
export function serializeCertificate(certificate: DestructionCertificate): string {
  return JSON.stringify(certificate, null, 2);
}

/** The name the certificate is handed out under, following the output's name. */
export function certificateFilename(outputFilename: string): string {
  return `Velmora_Certificate_${outputFilename.replace(/\.[^/.]+$/, "")}.json`;
}
