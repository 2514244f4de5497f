import type { StudioDocument } from "../../intake/loadSequence";
import { HeaderActions } from "./HeaderActions";
import { HeaderBrand } from "./HeaderBrand";
import { HEADER_TONES } from "./headerTones";
import { HeaderZoom } from "./HeaderZoom";
import type { Theme } from "../../studio/store";

export interface StudioHeaderProps {
  document: StudioDocument | null;
  zoom: number;
  theme: Theme;
  onToggleTheme: () => void;
  onZoomChange: (zoom: number) => void;
  onFitPage: () => void;
  onOpenAuditSettings: () => void;
  onReset: () => void;
}

/** The bar at the top: the product, the open file, the zoom and the app-wide controls. */
export function StudioHeader(props: StudioHeaderProps) {
  const { document, theme } = props;
  const tone = HEADER_TONES[theme];

  return (
    <header
      className={`relative z-30 shrink-0 select-none backdrop-blur ${tone.frame}`}
      style={{
        paddingTop: "env(safe-area-inset-top, 0px)",
        paddingLeft: "max(env(safe-area-inset-left, 0px), 12px)",
        paddingRight: "max(env(safe-area-inset-right, 0px), 12px)",
      }}
    >
      {/* With a document open the row is tight from 768 px to about 1,180 px: the file name gives
          way first (down to nothing), and below 1,280 px the lower-priority texts fold into their
          icons, so that every control stays in the window. */}
      <div className="flex h-14 w-full items-center justify-between gap-3">
        <HeaderBrand document={document} tone={tone} />
        {document && (
          <HeaderZoom
            zoom={props.zoom}
            tone={tone}
            onZoomChange={props.onZoomChange}
            onFitPage={props.onFitPage}
          />
        )}
        <HeaderActions
          hasDocument={document !== null}
          theme={theme}
          tone={tone}
          onToggleTheme={props.onToggleTheme}
          onOpenAuditSettings={props.onOpenAuditSettings}
          onReset={props.onReset}
        />
      </div>
    </header>
  );
}
