import { MapPin, MapPinOff } from "lucide-react";
import type { PanelTone } from "./panelTones";

export interface ExifGpsCardProps {
  stripExifGps: boolean;
  tone: PanelTone;
  onToggle: () => void;
}

/** A photo's location and camera data: purged from the export, or kept. */
export function ExifGpsCard({ stripExifGps, tone, onToggle }: ExifGpsCardProps) {
  return (
    <div className={`rounded-xl border p-3 ${tone.card}`}>
      <div className="flex items-center gap-2">
        <span
          className={`flex h-7 w-7 items-center justify-center rounded-lg text-white ${
            stripExifGps ? "bg-purple-600" : "bg-amber-500"
          }`}
        >
          {stripExifGps ? <MapPinOff className="h-4 w-4" /> : <MapPin className="h-4 w-4" />}
        </span>
        <span className="flex-1 text-xs font-bold">EXIF GPS</span>
        <label className="flex items-center gap-1.5 text-[11px] font-semibold">
          <input type="checkbox" checked={stripExifGps} onChange={() => onToggle()} />
          {stripExifGps ? "Purge" : "Keep"}
        </label>
      </div>
      <p className={`mt-2 text-[11px] ${tone.muted}`}>
        {stripExifGps
          ? "Location coordinates and camera info are permanently purged"
          : "Original camera model, timestamps & GPS are preserved in export"}
      </p>
    </div>
  );
}
