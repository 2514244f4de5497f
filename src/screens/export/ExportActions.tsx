import { FileCheck, RotateCcw, Share2 } from "lucide-react";
import type { SanitizedResult } from "../../model/burnRecords";
import { certificateFilename } from "../../burn/certificate";
import { handOutFile } from "../../foundation/shareSave";
import { SaveButton } from "./SaveButton";
import type { HandOutReport, SaveWithFeedback } from "./useSaveFeedback";

/** What both rows of the dialog's buttons act on, and the tone of their plain buttons. */
interface ExportRowProps {
  result: SanitizedResult;
  handOut: HandOutReport;
  neutral: string;
}

/** Share and Save of the sanitized file, with the Dismiss of a save that failed. */
export function ShareSaveRow({
  result,
  saving,
  handOut,
  neutral,
}: ExportRowProps & { saving: SaveWithFeedback }) {
  const isPdfName = result.filename.toLowerCase().endsWith(".pdf");

  const shareResult = async () => {
    handOut.show(await handOutFile(result.blob, result.filename));
  };

  return (
    <>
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
          onSave={() => void saving.save(result.blob, result.filename, isPdfName ? "pdf" : "image")}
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
    </>
  );
}

/** The certificate's download, and the way back to the start screen for the next file. */
export function ProofResetRow({
  result,
  handOut,
  neutral,
  onClose,
  onReset,
}: ExportRowProps & { onClose: () => void; onReset: () => void }) {
  const downloadAuditProof = async () => {
    const blob = new Blob([result.certificateJson], { type: "application/json" });
    handOut.show(await handOutFile(blob, certificateFilename(result.filename)));
  };

  return (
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
  );
}
