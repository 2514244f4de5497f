import type { StudioDocument } from "../../intake/loadSequence";
import { visibleFormatControls } from "../../foundation/displayText";
import type { HeaderTone } from "./headerTones";

/** "(3.34 MB)" for 3,500,000 bytes. */
function formatMegabytes(sizeBytes: number): string {
  return `(${(sizeBytes / 1048576).toFixed(2)} MB)`;
}

/** The product's mark and name, the offline badge, and the open file's name and size. */
export function HeaderBrand({
  document,
  tone,
}: {
  document: StudioDocument | null;
  tone: HeaderTone;
}) {
  const shownName = document ? visibleFormatControls(document.name) : "";
  return (
    <div className="flex min-w-0 items-center gap-2">
      <img
        src="/apple-touch-icon.png"
        alt="Velmora Studio"
        width={32}
        height={32}
        className="h-8 w-8 shrink-0 rounded-lg"
      />
      <span className="shrink-0 font-sans text-xs font-bold whitespace-nowrap sm:text-sm">
        Velmora <span className={tone.studioBlue}>Studio</span>
      </span>
      <span
        className={`hidden shrink-0 rounded-full px-2 py-0.5 text-[9px] font-semibold whitespace-nowrap sm:text-[10px] ${
          document ? "min-[400px]:max-md:inline xl:inline" : "min-[400px]:inline"
        } ${tone.offlineBadge}`}
      >
        100% OFFLINE
      </span>
      {document && (
        <div className="hidden min-w-0 items-center gap-2 md:flex">
          <span className={`h-5 w-px shrink-0 ${tone.divider}`} />
          <bdi
            className="block max-w-[140px] min-w-0 truncate text-xs font-medium lg:max-w-[200px]"
            title={shownName}
          >
            {shownName}
          </bdi>
          <span className={`shrink-0 font-mono text-[10px] whitespace-nowrap ${tone.muted}`}>
            {formatMegabytes(document.sizeBytes)}
          </span>
        </div>
      )}
    </div>
  );
}
