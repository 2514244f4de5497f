import { Lock, Moon, RotateCcw, Sparkles, Sun } from "lucide-react";
import type { HeaderTone } from "./headerTones";
import type { Theme } from "../../studio/store";

export interface HeaderActionsProps {
  hasDocument: boolean;
  theme: Theme;
  tone: HeaderTone;
  onToggleTheme: () => void;
  onOpenAuditSettings: () => void;
  onReset: () => void;
}

/** The theme switch, the on-device badge, the audit settings and, with a file open, New File. */
export function HeaderActions(props: HeaderActionsProps) {
  const { hasDocument, tone } = props;
  const light = props.theme === "light";
  return (
    <div className="flex shrink-0 items-center gap-2">
      <button
        type="button"
        title={light ? "Switch to Dark Mode" : "Switch to Light Mode"}
        className={`rounded-full p-2 ${tone.iconButton}`}
        onClick={props.onToggleTheme}
      >
        {light ? <Moon size={18} /> : <Sun size={18} className="text-amber-400" />}
      </button>
      <div
        title="Files stay on device"
        className={`hidden items-center gap-1.5 rounded-full px-2.5 py-1 text-[11px] font-semibold whitespace-nowrap sm:flex ${
          tone.localBadge
        }`}
      >
        <span className="relative flex h-2 w-2">
          <span className="absolute inline-flex h-full w-full animate-ping rounded-full bg-emerald-400 opacity-60" />
          <span className="relative inline-flex h-2 w-2 rounded-full bg-emerald-500" />
        </span>
        <Lock size={12} />
        <span className={hasDocument ? "hidden xl:inline" : "hidden md:inline"}>
          Files stay on device
        </span>
      </div>
      <button
        type="button"
        title="Audit settings"
        className={`flex items-center rounded-full border px-2.5 py-1.5 ${tone.auditButton}`}
        onClick={props.onOpenAuditSettings}
      >
        <Sparkles size={16} className={tone.auditIcon} />
      </button>
      {hasDocument && (
        <button
          type="button"
          title="Open another file"
          className={`flex items-center gap-1.5 rounded-full px-3 py-1.5 text-xs font-semibold ${
            tone.newFile
          }`}
          onClick={props.onReset}
        >
          <RotateCcw size={14} />
          <span className="max-sm:sr-only md:max-lg:sr-only">New File</span>
        </button>
      )}
    </div>
  );
}
