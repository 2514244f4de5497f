import { X } from "lucide-react";
import type { ReactNode } from "react";
import type { ExportTone } from "./exportTones";

export interface ExportFrameProps {
  tone: ExportTone;
  onClose: () => void;
  children: ReactNode;
}

/** The export dialog over the dimmed studio: a sheet from the bottom on a phone, centred above. */
export function ExportFrame({ tone, onClose, children }: ExportFrameProps) {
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
        {children}
      </div>
    </div>
  );
}
