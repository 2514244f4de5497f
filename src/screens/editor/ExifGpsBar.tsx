import { MapPin, MapPinOff } from "lucide-react";
import { PALETTE } from "../../studio/palette";
import type { Theme } from "../../studio/store";
import { themeTones } from "../tones";

export interface ExifGpsBarProps {
  stripExifGps: boolean;
  theme: Theme;
  onToggle: () => void;
}

const EXIF_GPS_TONES = themeTones({
  light: { bar: "border-purple-200 bg-purple-50", toggle: "border-purple-200 bg-white" },
  dark: {
    bar: "border-purple-500/20 bg-purple-500/10",
    toggle: `${PALETTE.dark.line} bg-black/20`,
  },
});

export function ExifGpsBar({ stripExifGps, theme, onToggle }: ExifGpsBarProps) {
  const tone = EXIF_GPS_TONES[theme];
  return (
    <div
      data-testid="exif-gps-bar"
      className={`flex shrink-0 items-center gap-3 border-b px-3 py-2 ${tone.bar}`}
    >
      <div
        className={`rounded-lg p-1.5 text-white ${stripExifGps ? "bg-purple-500" : "bg-amber-500"}`}
      >
        {stripExifGps ? <MapPinOff size={14} /> : <MapPin size={14} />}
      </div>
      <p className="min-w-0 flex-1 text-xs">
        <b>EXIF GPS:</b>{" "}
        <span className="text-[11px] opacity-80">
          {stripExifGps
            ? "Location coordinates and camera info are permanently purged"
            : "Original camera model, timestamps & GPS are preserved in export"}
        </span>
      </p>
      <label
        className={`flex shrink-0 cursor-pointer items-center gap-1.5 rounded-full border px-2.5 py-1 text-xs font-semibold ${
          tone.toggle
        }`}
      >
        <input type="checkbox" checked={stripExifGps} onChange={onToggle} />
        {stripExifGps ? "Purge" : "Keep"}
      </label>
    </div>
  );
}
