import { MapPin, MapPinOff } from "lucide-react";

export interface ExifGpsBarProps {
  stripExifGps: boolean;
  theme: "light" | "dark";
  onToggle: () => void;
}

export function ExifGpsBar({ stripExifGps, theme, onToggle }: ExifGpsBarProps) {
  const light = theme === "light";
  return (
    <div
      data-testid="exif-gps-bar"
      className={`flex shrink-0 items-center gap-3 border-b px-3 py-2 ${
        light ? "border-purple-200 bg-purple-50" : "border-purple-500/20 bg-purple-500/10"
      }`}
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
          light ? "border-purple-200 bg-white" : "border-white/10 bg-black/20"
        }`}
      >
        <input type="checkbox" checked={stripExifGps} onChange={onToggle} />
        {stripExifGps ? "Purge" : "Keep"}
      </label>
    </div>
  );
}
