import { Building2, Info, X } from "lucide-react";
import { useEffect, useState } from "react";
import { readFirmName, saveFirmName } from "../../burn/firmName";
import { LIABILITY_NOTICE } from "./liabilityNotice";
import { useTimeouts } from "../../studio/hooks";
import { PALETTE } from "../../studio/palette";
import type { Theme } from "../../studio/store";
import { themeTones } from "../tones";

export interface AuditSettingsDialogProps {
  isOpen: boolean;
  theme: Theme;
  onClose: () => void;
}

type SaveFeedback = "none" | "saved" | "failed";

const { light, dark } = PALETTE;

const AUDIT_SETTINGS_TONES = themeTones({
  light: {
    dialog: `${light.rule} bg-white text-gray-900`,
    divider: light.rule,
    hover: light.hover,
    field: `border-gray-300 ${light.field}`,
    error: light.alert,
    card: `${light.rule} bg-gray-50`,
    link: light.link,
  },
  dark: {
    dialog: `${dark.rule} bg-[#12131a] ${dark.ink}`,
    divider: dark.rule,
    hover: dark.hover,
    field: `border-white/15 ${dark.field}`,
    error: dark.alert,
    card: `${dark.rule} bg-white/[0.03]`,
    link: dark.link,
  },
});

export function AuditSettingsDialog({ isOpen, theme, onClose }: AuditSettingsDialogProps) {
  const tone = AUDIT_SETTINGS_TONES[theme];
  const [firmText, setFirmText] = useState(() => readFirmName());
  const [feedback, setFeedback] = useState<SaveFeedback>("none");
  const [scopeOpen, setScopeOpen] = useState(false);
  const later = useTimeouts();

  useEffect(() => {
    if (!isOpen) return;
    setFirmText(readFirmName());
    setFeedback("none");
  }, [isOpen]);

  if (!isOpen) return null;

  const handleSaveFirmName = () => {
    const stored = saveFirmName(firmText.trim());
    setFeedback(stored ? "saved" : "failed");
    later(1800, () => setFeedback("none"));
  };

  return (
    <div
      className="fixed inset-0 z-[60] flex animate-[fadeIn_200ms_ease-out] items-center justify-center overflow-y-auto bg-black/80 backdrop-blur-md"
      style={{
        paddingTop: "max(env(safe-area-inset-top, 0px), 16px)",
        paddingBottom: "max(env(safe-area-inset-bottom, 0px), 16px)",
        paddingLeft: "max(env(safe-area-inset-left, 0px), 12px)",
        paddingRight: "max(env(safe-area-inset-right, 0px), 12px)",
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="audit-settings-heading"
        className={`my-auto w-full max-w-3xl rounded-3xl border shadow-2xl ${tone.dialog}`}
      >
        <div className={`flex items-center justify-between border-b px-5 py-4 ${tone.divider}`}>
          <div className="flex items-center gap-3">
            <img
              src="/apple-touch-icon.png"
              alt="Velmora Studio"
              width={44}
              height={44}
              className="h-11 w-11 rounded-xl"
            />
            <h2 id="audit-settings-heading" className="text-lg font-bold">
              Audit settings
            </h2>
          </div>
          <button
            type="button"
            title="Close"
            className={`rounded-full p-2 ${tone.hover}`}
            onClick={onClose}
          >
            <X size={18} />
          </button>
        </div>

        <div className="flex flex-col gap-5 p-5">
          <section className="rounded-2xl border border-amber-500/30 bg-amber-500/10 p-4">
            <div className="mb-3 flex items-center gap-2">
              <Building2 size={16} className="text-amber-500" />
              <h3 className="text-xs font-bold">Firm name on Audit Proof</h3>
            </div>
            <div className="flex flex-col gap-2 sm:flex-row">
              <input
                id="firm-name-input"
                type="text"
                placeholder="e.g. Smith & Associates LLP"
                value={firmText}
                onChange={(event) => setFirmText(event.target.value)}
                className={`min-w-0 flex-1 rounded-xl border px-3 py-2 text-sm outline-none focus:border-amber-500 ${
                  tone.field
                }`}
              />
              <button
                id="firm-name-save"
                type="button"
                onClick={handleSaveFirmName}
                className="rounded-xl bg-amber-700 px-5 py-2 text-sm font-semibold text-white hover:bg-amber-800"
              >
                {feedback === "saved" ? "Saved" : feedback === "failed" ? "Not saved" : "Save"}
              </button>
            </div>
            {feedback === "failed" && (
              <p role="alert" className={`mt-2 text-xs ${tone.error}`}>
                This browser refused to store the name; certificates will carry no firm name.
              </p>
            )}
          </section>

          <section className={`rounded-2xl border p-4 ${tone.card}`}>
            <button
              type="button"
              className="flex w-full items-center justify-between"
              onClick={() => setScopeOpen((open) => !open)}
            >
              <span className="flex items-center gap-2 text-xs font-semibold tracking-widest uppercase">
                <Info size={16} className="text-blue-500" />
                Redaction Assistant scope
              </span>
              <span className={`text-xs underline ${tone.link}`}>
                {scopeOpen ? "Hide" : "Read"}
              </span>
            </button>
            {scopeOpen && (
              <p className="mt-3 text-xs leading-relaxed opacity-80">{LIABILITY_NOTICE}</p>
            )}
          </section>
        </div>
      </div>
    </div>
  );
}
