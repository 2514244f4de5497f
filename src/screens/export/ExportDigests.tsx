import { Award, Building2, Check, Copy, Lock, MapPinOff, ShieldCheck } from "lucide-react";
import { useState } from "react";
import type { SanitizedResult } from "../../model/burnRecords";
import { visibleFormatControls } from "../../foundation/displayText";
import { useTimeouts } from "../../studio/hooks";
import type { ExportTone } from "./exportTones";

export interface ExportDigestsProps {
  result: SanitizedResult;
  tone: ExportTone;
  isImageDoc: boolean;
  stripExifGps: boolean;
  /** The firm the certificate names; empty for none. */
  firmName: string;
}

/** The export dialog's card of digests, what was purged, and the firm that certifies it. */
export function ExportDigests({
  result,
  tone,
  isImageDoc,
  stripExifGps,
  firmName,
}: ExportDigestsProps) {
  const [copied, setCopied] = useState(false);
  const later = useTimeouts();

  const copySanitizedDigest = () => {
    // Only a write the clipboard accepted is confirmed; a refusal leaves the button as it was.
    navigator.clipboard
      ?.writeText(result.redactedSha256)
      .then(() => {
        setCopied(true);
        later(2000, () => setCopied(false));
      })
      .catch(() => undefined);
  };

  return (
    <div className={`mt-5 rounded-2xl border p-4 font-mono text-xs ${tone.digests}`}>
      <div className="mb-1 uppercase opacity-70">Original SHA-256:</div>
      <div
        data-testid="original-sha256"
        className={`rounded-lg border px-2 py-1.5 break-all ${tone.digest}`}
      >
        {result.originalSha256}
      </div>
      <div className="mt-3 mb-1 flex items-center justify-between uppercase">
        <span className={tone.emerald}>Sanitized SHA-256:</span>
        <button
          type="button"
          className="flex items-center gap-1 uppercase opacity-80 hover:opacity-100"
          onClick={copySanitizedDigest}
        >
          {copied ? (
            <>
              <Check size={12} className="text-emerald-500" /> Copied
            </>
          ) : (
            <>
              <Copy size={12} /> Copy
            </>
          )}
        </button>
      </div>
      <div
        data-testid="sanitized-sha256"
        className="rounded-lg border border-emerald-300 bg-emerald-50 px-2 py-1.5 break-all text-emerald-900"
      >
        {result.redactedSha256}
      </div>
      <div
        className={`mt-3 flex flex-wrap gap-x-4 gap-y-1 border-t pt-3 font-sans ${tone.divider}`}
      >
        <span className="flex items-center gap-1">
          <ShieldCheck size={14} className="text-blue-500" /> Glyphs: <b>PURGED</b>
        </span>
        {isImageDoc && (
          <span className="flex items-center gap-1">
            <MapPinOff size={14} className="text-purple-500" /> EXIF GPS:{" "}
            <b>{stripExifGps ? "PURGED" : "PRESERVED"}</b>
          </span>
        )}
        <span className="flex items-center gap-1">
          <Lock size={14} className="text-emerald-500" /> Never uploaded
        </span>
      </div>
      {firmName !== "" && (
        <div className="-mx-4 mt-3 -mb-4 flex items-center justify-between rounded-b-2xl bg-amber-500/10 px-4 py-2 font-sans">
          <span className="flex items-center gap-1.5">
            <Building2 size={14} className="text-amber-500" /> Certified by:{" "}
            <bdi className="font-bold underline">{visibleFormatControls(firmName)}</bdi>
          </span>
          <span className={`flex items-center gap-1 font-semibold ${tone.emerald}`}>
            <Award size={14} /> SIGNED
          </span>
        </div>
      )}
    </div>
  );
}
