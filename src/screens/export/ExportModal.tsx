import { CheckCircle2 } from "lucide-react";
import type { SanitizedResult } from "../../model/burnRecords";
import type { UnreadPage } from "../../intake/types";
import type { PhotoScaledDown } from "../../intake/canvasLimits";
import { readFirmName } from "../../burn/firmName";
import { ExportFrame } from "./ExportFrame";
import { ProofResetRow, ShareSaveRow } from "./ExportActions";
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
  // Both outlive a closed dialog, so they are held here rather than in the parts shown.
  const saving = useSaveFeedback(result);
  const handOut = useHandOutReport(result);

  if (!isOpen || !result) return null;

  return (
    <ExportFrame tone={tone} onClose={onClose}>
      <ExportHeading result={result} />

      <UndrawnPagesNotice pages={result.undrawnPages ?? []} />
      <UnreadPagesNotice pages={unreadPages ?? []} />
      <ScaledPhotoNotice scaled={scaledDown} />

      <ExportDigests
        result={result}
        tone={tone}
        isImageDoc={isImageDoc}
        stripExifGps={stripExifGps}
        firmName={readFirmName()}
      />

      <ShareSaveRow result={result} saving={saving} handOut={handOut} neutral={tone.neutral} />
      <ProofResetRow
        result={result}
        handOut={handOut}
        neutral={tone.neutral}
        onClose={onClose}
        onReset={onReset}
      />
      {handOut.shown && <HandOutStatus outcome={handOut.shown} onDismiss={handOut.dismiss} />}
    </ExportFrame>
  );
}
