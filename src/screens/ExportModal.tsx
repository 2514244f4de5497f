import {
  Award,
  Building2,
  Check,
  CheckCircle2,
  Copy,
  Download,
  FileCheck,
  Lock,
  MapPinOff,
  RotateCcw,
  Share2,
  ShieldCheck,
  X,
} from "lucide-react";
import { useRef, useState } from "react";
import type { SanitizedResult } from "../burn/burnSequence";
import { certificateFilename } from "../burn/certificate";
import { readFirmName } from "../burn/firmName";
import { visibleFormatControls } from "../foundation/displayText";
import { getNativeCapabilities, isInShell } from "../foundation/nativeBridge";
import { handOutFile, saveToDevice, type SaveResult } from "../foundation/shareSave";
import { useTimeouts } from "../studio/hooks";
import {
  SAVE_IDLE,
  SAVE_IN_PROGRESS,
  saveFeedback,
  handOutLasts,
  type SaveFeedback,
  type SaveState,
} from "./saveFeedback";
import { UndrawnPagesNotice } from "./UndrawnPagesNotice";
import { PALETTE } from "../studio/palette";

export interface ExportModalProps {
  result: SanitizedResult | null;
  isOpen: boolean;
  theme: "light" | "dark";
  isImageDoc?: boolean;
  stripExifGps?: boolean;
  onClose: () => void;
  onReset: () => void;
}

interface ExportTone {
  neutral: string;
  emerald: string;
  dialog: string;
  hover: string;
  digests: string;
  digest: string;
  divider: string;
}

const { light, dark } = PALETTE;

const EXPORT_TONES: Record<"light" | "dark", ExportTone> = {
  light: {
    neutral: "bg-gray-100 hover:bg-gray-200 text-gray-900",
    emerald: light.approve,
    dialog: `${light.rule} bg-white text-gray-900 shadow-[0_20px_50px_rgba(0,0,0,0.15)]`,
    hover: light.hover,
    digests: `${light.rule} bg-gray-50`,
    digest: `${light.rule} ${light.field}`,
    divider: light.rule,
  },
  dark: {
    neutral: "bg-white/10 hover:bg-white/15",
    emerald: dark.approve,
    dialog: `border-white/15 bg-[#121520] ${dark.ink}`,
    hover: dark.hover,
    digests: `${dark.rule} bg-black/20`,
    digest: `${dark.rule} ${dark.field}`,
    divider: dark.rule,
  },
};

export function ExportModal({
  result,
  isOpen,
  theme,
  isImageDoc = false,
  stripExifGps = true,
  onClose,
  onReset,
}: ExportModalProps) {
  const tone = EXPORT_TONES[theme];
  const [copied, setCopied] = useState(false);
  const [feedback, setFeedback] = useState<SaveFeedback>(SAVE_IDLE);
  // What the desktop shell reported for the last Share or certificate download.
  const [handOut, setHandOut] = useState<SaveResult | null>(null);
  // Each save counts up, so that a confirmation's timer never clears what a later save showed.
  const saveCount = useRef(0);
  const later = useTimeouts();

  if (!isOpen || !result) return null;

  const isPdfName = result.filename.toLowerCase().endsWith(".pdf");
  const firmName = readFirmName();

  const showHandOut = (outcome: SaveResult) => {
    const shown = handOutLasts(outcome);
    if (!shown) return;
    setHandOut(outcome);
    if (shown.lastsMs !== null) {
      later(shown.lastsMs, () => setHandOut((current) => (current === outcome ? null : current)));
    }
  };

  const dismissSaveFailure = () => {
    saveCount.current += 1;
    setFeedback(SAVE_IDLE);
  };

  const shareResult = async () => {
    showHandOut(await handOutFile(result.blob, result.filename));
  };

  const saveResult = async () => {
    if (feedback.state === "saving") return;
    const kind = isPdfName ? "pdf" : "image";
    // In the desktop shell every save reports how it ended, a PDF's too.
    if (kind === "pdf" && !isInShell()) {
      await saveToDevice(result.blob, result.filename, false);
      return;
    }
    const thisSave = ++saveCount.current;
    setFeedback(SAVE_IN_PROGRESS);
    const outcome = await saveToDevice(result.blob, result.filename, kind === "image");
    if (thisSave !== saveCount.current) return;
    const platform = outcome.ok ? (await getNativeCapabilities())?.platform : undefined;
    if (thisSave !== saveCount.current) return;
    const next = saveFeedback(outcome, kind, platform);
    setFeedback(next);
    if (next.lastsMs !== null) {
      later(next.lastsMs, () => {
        if (thisSave === saveCount.current) setFeedback(SAVE_IDLE);
      });
    }
  };

  const downloadAuditProof = async () => {
    const blob = new Blob([result.certificateJson], { type: "application/json" });
    showHandOut(await handOutFile(blob, certificateFilename(result.filename)));
  };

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

  const neutral = tone.neutral;
  const saveLook: Record<SaveState, string> = {
    idle: neutral,
    saving: `${neutral} opacity-70 cursor-wait`,
    saved: "bg-emerald-700 text-white",
    error: "bg-rose-700 text-white text-xs",
  };
  const emerald = tone.emerald;
  const saveState = feedback.state;
  const saveLabel = feedback.message ?? (isPdfName ? "Save to Files" : "Save Image");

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

        <UndrawnPagesNotice pages={result.undrawnPages ?? []} />

        <div className={`mt-5 rounded-2xl border p-4 font-mono text-xs ${tone.digests}`}>
          <div className="mb-1 uppercase opacity-70">Original SHA-256:</div>
          <div
            data-testid="original-sha256"
            className={`rounded-lg border px-2 py-1.5 break-all ${tone.digest}`}
          >
            {result.originalSha256}
          </div>
          <div className="mt-3 mb-1 flex items-center justify-between uppercase">
            <span className={emerald}>Sanitized SHA-256:</span>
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
            className={`mt-3 flex flex-wrap gap-x-4 gap-y-1 border-t pt-3 font-sans ${
              tone.divider
            }`}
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
              <span className={`flex items-center gap-1 font-semibold ${emerald}`}>
                <Award size={14} /> SIGNED
              </span>
            </div>
          )}
        </div>

        <div className="mt-5 grid grid-cols-2 gap-3">
          <button
            type="button"
            className="flex items-center justify-center gap-2 rounded-xl bg-blue-600 py-3 text-sm font-semibold text-white hover:bg-blue-700"
            onClick={() => void shareResult()}
          >
            <Share2 size={16} /> Share
          </button>
          <button
            type="button"
            data-testid="save-button"
            disabled={saveState === "saving"}
            className={`flex min-w-0 items-center justify-center gap-2 rounded-xl px-2 py-3 text-sm font-semibold break-all ${saveLook[saveState]}`}
            onClick={() => void saveResult()}
          >
            {saveState === "saved" ? <Check size={16} /> : <Download size={16} />} {saveLabel}
          </button>
        </div>
        {saveState === "error" && (
          <div className="mt-2 flex justify-end">
            <button
              type="button"
              aria-label="Dismiss the save failure"
              className="rounded-lg px-2 py-1 text-xs font-semibold text-rose-600 hover:underline"
              onClick={dismissSaveFailure}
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
        {handOut && (
          <p
            role="status"
            data-testid="hand-out-status"
            className={`mt-3 text-center text-xs break-all ${
              handOut.ok ? "text-emerald-600" : "text-rose-600"
            }`}
          >
            {handOut.message}
            {!handOut.ok && (
              <button
                type="button"
                aria-label="Dismiss the failure"
                className="ml-2 font-semibold hover:underline"
                onClick={() => setHandOut(null)}
              >
                Dismiss
              </button>
            )}
          </p>
        )}
      </div>
    </div>
  );
}
