import { CheckCircle2, FileCheck, RotateCcw, Share2, X } from "lucide-react";
import type { SanitizedResult } from "../../model/burnRecords";
import type { UnreadPage } from "../../intake/types";
import type { PhotoScaledDown } from "../../intake/canvasLimits";
import { certificateFilename } from "../../burn/certificate";
import { readFirmName } from "../../burn/firmName";
import { handOutFile } from "../../foundation/shareSave";
import { SaveButton } from "./SaveButton";
import { useHandOutReport, useSaveFeedback } from "./useSaveFeedback";
import { UndrawnPagesNotice } from "../notices/UndrawnPagesNotice";
import { UnreadPagesNotice } from "../notices/UnreadPagesNotice";
import { ScaledPhotoNotice } from "../notices/ScaledPhotoNotice";
import { EXPORT_TONES } from "./exportTones";
import { ExportDigests } from "./ExportDigests";
import { HandOutStatus } from "./HandOutStatus";
import type { Theme } from "../../studio/store";

export interface ExportModalProps {
  result: SanitizedResult | null;
  isOpen: boolean;
  theme: Theme;
  isImageDoc?: boolean;
  stripExifGps?: boolean;
  /** The opened PDF's pages whose text could not be read. */
  unreadPages?: readonly UnreadPage[];
  /** Set for a photo scaled down to fit the canvas limits, and so burned smaller. */
  scaledDown?: PhotoScaledDown;
  onClose: () => void;
  onReset: () => void;
}

/** What the burn did, at the top of the dialog. */
function ExportHeading({ result }: { result: SanitizedResult }) {
  return (
    <div className="flex flex-col items-center text-center">
      <div className="mb-3 rounded-2xl bg-emerald-500/10 p-3 text-emerald-500">
        <CheckCircle2 size={28} />
      </div>
      <h2 id="export-heading" className="text-lg font-bold">
        Document Cryptographically Sanitized
      </h2>
      <p className="mt-1 text-xs opacity-70">
        {result.totalBoxesApplied} sensitive zones permanently destroyed in {result.durationMs}
        ms
      </p>
    </div>
  );
}

export function ExportModal({
  result,
  isOpen,
  theme,
  isImageDoc = false,
  stripExifGps = true,
  unreadPages,
  scaledDown,
  onClose,
  onReset,
}: ExportModalProps) {
  const tone = EXPORT_TONES[theme];
  // What the dialog said about saving belongs to this result, not to the document before it.
  const saving = useSaveFeedback(result);
  const handOut = useHandOutReport(result);

  if (!isOpen || !result) return null;

  const isPdfName = result.filename.toLowerCase().endsWith(".pdf");
  const firmName = readFirmName();

  const shareResult = async () => {
    handOut.show(await handOutFile(result.blob, result.filename));
  };

  const downloadAuditProof = async () => {
    const blob = new Blob([result.certificateJson], { type: "application/json" });
    handOut.show(await handOutFile(blob, certificateFilename(result.filename)));
  };

  const neutral = tone.neutral;

  return (
    <div
      className="fixed inset-0 z-50 flex items-end justify-center overflow-y-auto bg-black/75 select-none sm:items-center"
      style={{
        paddingTop: "max(env(safe-area-inset-top, 0px), 16px)",
        paddingRight: "env(safe-area-inset-right, 0px)",
        paddingBottom: "env(safe-area-inset-bottom, 0px)",
        paddingLeft: "env(safe-area-inset-left, 0px)",
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="export-heading"
        className={`relative w-full max-w-xl rounded-t-3xl border p-6 sm:rounded-3xl ${
          tone.dialog
        }`}
      >
        <button
          type="button"
          aria-label="Close"
          className={`absolute top-4 right-4 rounded-full p-2 ${tone.hover}`}
          onClick={onClose}
        >
          <X size={18} />
        </button>

        <ExportHeading result={result} />

        <UndrawnPagesNotice pages={result.undrawnPages ?? []} />
        <UnreadPagesNotice pages={unreadPages ?? []} />
        <ScaledPhotoNotice scaled={scaledDown} />

        <ExportDigests
          result={result}
          tone={tone}
          isImageDoc={isImageDoc}
          stripExifGps={stripExifGps}
          firmName={firmName}
        />

        <div className="mt-5 grid grid-cols-2 gap-3">
          <button
            type="button"
            className="flex items-center justify-center gap-2 rounded-xl bg-blue-600 py-3 text-sm font-semibold text-white hover:bg-blue-700"
            onClick={() => void shareResult()}
          >
            <Share2 size={16} /> Share
          </button>
          <SaveButton
            feedback={saving.feedback}
            label={isPdfName ? "Save to Files" : "Save Image"}
            neutralTone={neutral}
            onSave={() =>
              void saving.save(result.blob, result.filename, isPdfName ? "pdf" : "image")
            }
          />
        </div>
        {saving.feedback.state === "error" && (
          <div className="mt-2 flex justify-end">
            <button
              type="button"
              aria-label="Dismiss the save failure"
              className="rounded-lg px-2 py-1 text-xs font-semibold text-rose-600 hover:underline"
              onClick={saving.dismiss}
            >
              Dismiss
            </button>
          </div>
        )}
        <div className="mt-3 grid grid-cols-2 gap-3">
          <button
            type="button"
            className={`flex items-center justify-center gap-2 rounded-xl py-2.5 text-xs font-semibold ${neutral}`}
            onClick={() => void downloadAuditProof()}
          >
            <FileCheck size={14} className="text-blue-500" /> Audit Proof (.json)
          </button>
          <button
            type="button"
            className={`flex items-center justify-center gap-2 rounded-xl py-2.5 text-xs font-semibold ${neutral}`}
            onClick={() => {
              onClose();
              onReset();
            }}
          >
            <RotateCcw size={14} /> Sanitize Another
          </button>
        </div>
        {handOut.shown && <HandOutStatus outcome={handOut.shown} onDismiss={handOut.dismiss} />}
      </div>
    </div>
  );
}
