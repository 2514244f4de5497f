import { CloudUpload, Lock, MapPinOff, Sparkles, X, Zap } from "lucide-react";
import { useEffect, useRef, useState, type ChangeEvent, type DragEvent } from "react";
import { drawSamplePhoto, drawSampleStatement, sampleFromQuery } from "./sampleFiles";

export const FILE_ACCEPT =
  "image/*,application/pdf,.pdf,image/jpeg,image/png,image/webp,.heic,.heif";

export interface StartScreenProps {
  onFileSelect: (file: File) => void;
  isProcessing: boolean;
  progressText: string;
  theme: "light" | "dark";
  /** A line shown above the drop zone, such as why the last file did not open. */
  notice?: string;
  /** Calls the running load off; the busy view offers it as its Cancel button. */
  onCancel?: () => void;
}

/** How long the busy view waits for the progress line to move before it mentions Cancel. */
export const STALLED_LOAD_MS = 5000;
export const STALLED_LOAD_HINT =
  "Still working on this file. If it seems stuck, press Cancel to stop and choose another.";

const FEATURES = [
  {
    icon: Lock,
    tint: "bg-emerald-500/10 text-emerald-500",
    title: "100% Zero-Knowledge",
    text: "Files are processed on your device and never uploaded to any server.",
  },
  {
    icon: Zap,
    tint: "bg-blue-500/10 text-blue-500",
    title: "Whiteout & Blackout",
    text: "Purges glyph vectors destructively and fills with legal black or clean paper white.",
  },
  {
    icon: MapPinOff,
    tint: "bg-purple-500/10 text-purple-500",
    title: "EXIF & GPS Scrubber",
    text: "Automatically erases embedded home GPS coordinates and face-blurs family photos.",
  },
];

interface StartTone {
  zone: string;
  screen: string;
  badge: string;
  notice: string;
  button: string;
  feature: string;
}

const START_TONES: Record<"light" | "dark", StartTone> = {
  light: {
    zone: "border-gray-300 bg-white hover:border-blue-400",
    screen: "bg-[#f5f5f7] text-[#1d1d1f]",
    badge: "text-blue-700",
    notice: "text-rose-700",
    button: "border border-gray-200 bg-white hover:bg-gray-50",
    feature: "border-gray-200 bg-white",
  },
  dark: {
    zone: "border-white/15 bg-white/[0.03] hover:border-white/30",
    screen: "bg-[#0b0c10] text-slate-50",
    badge: "text-blue-300",
    notice: "text-rose-300",
    button: "border border-white/10 bg-white/5 hover:bg-white/10",
    feature: "border-white/10 bg-white/[0.03]",
  },
};

export function StartScreen({
  onFileSelect,
  isProcessing,
  progressText,
  theme,
  notice,
  onCancel,
}: StartScreenProps) {
  const tone = START_TONES[theme];
  const [highlight, setHighlight] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  // The latest props, for the sample timer and the canvas callbacks that outlive a render.
  const latest = useRef({ onFileSelect, isProcessing });
  latest.current = { onFileSelect, isProcessing };

  const handIn = (file: File | null) => {
    if (file && !latest.current.isProcessing) latest.current.onFileSelect(file);
  };
  const makeSampleStatement = () => void drawSampleStatement().then(handIn);
  const makeSamplePhoto = () => void drawSamplePhoto().then(handIn);

  useEffect(() => {
    // Runs at every mount; the timer goes with the screen, so a second mount (strict mode, or
    // a return to the start screen) never hands in the sample twice.
    const which = sampleFromQuery(window.location.search);
    if (!which) return;
    const timer = window.setTimeout(() => {
      if (which === "statement") makeSampleStatement();
      else makeSamplePhoto();
    }, 100);
    return () => window.clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const openPicker = () => {
    if (!isProcessing) inputRef.current?.click();
  };
  const handleDragOver = (event: DragEvent) => {
    event.preventDefault();
    setHighlight(true);
  };
  const handleDragLeave = (event: DragEvent) => {
    event.preventDefault();
    setHighlight(false);
  };
  const handleDrop = (event: DragEvent) => {
    event.preventDefault();
    setHighlight(false);
    if (isProcessing) return;
    const file = event.dataTransfer?.files?.[0];
    if (file) onFileSelect(file);
  };
  const handleFileChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (file && !isProcessing) onFileSelect(file);
  };

  // The hint is keyed by the progress line it was armed for, so any movement clears it.
  const [stalledAt, setStalledAt] = useState<string | null>(null);
  useEffect(() => {
    if (!isProcessing) {
      setStalledAt(null);
      return;
    }
    const timer = window.setTimeout(() => setStalledAt(progressText), STALLED_LOAD_MS);
    return () => window.clearTimeout(timer);
  }, [isProcessing, progressText]);
  const stalled = isProcessing && stalledAt === progressText;

  const zone = highlight ? "border-blue-500 bg-blue-500/5 scale-[1.01]" : tone.zone;

  return (
    <div
      className={`flex-1 overflow-y-auto select-none [-webkit-overflow-scrolling:touch] ${
        tone.screen
      }`}
    >
      <div className="mx-auto flex min-h-full w-full max-w-3xl flex-col justify-center px-4 py-10">
        <div
          className={`mx-auto mb-5 flex items-center gap-2 rounded-full bg-blue-500/10 px-3 py-1 text-xs font-semibold ${
            tone.badge
          }`}
        >
          <Sparkles size={14} />
          100% On-Device Zero-Knowledge Architecture
        </div>
        <h1 className="text-center font-sans text-2xl font-extrabold tracking-tight sm:text-5xl">
          Cryptographic Document &amp; Photo Sanitizer
        </h1>
        <p className="mx-auto mt-4 max-w-2xl text-center text-sm opacity-75 sm:text-base">
          Permanent vector glyph destruction, clean whiteout, EXIF GPS stripping, and on-device face
          anonymization. <em className="font-semibold">Your files never leave your device.</em>
        </p>

        {notice && (
          <p
            role="alert"
            className={`mt-6 rounded-xl border border-rose-500/30 bg-rose-500/10 px-4 py-2 text-center text-sm ${
              tone.notice
            }`}
          >
            {notice}
          </p>
        )}
        <div
          data-testid="drop-zone"
          className={`mt-8 cursor-pointer rounded-3xl border-2 border-dashed p-8 text-center transition sm:p-12 ${zone}`}
          onClick={openPicker}
          onDragOver={handleDragOver}
          onDragLeave={handleDragLeave}
          onDrop={handleDrop}
        >
          <input
            ref={inputRef}
            type="file"
            accept={FILE_ACCEPT}
            className="hidden"
            onChange={handleFileChosen}
          />
          {isProcessing ? (
            <div className="flex flex-col items-center gap-4" role="status">
              <div className="relative h-14 w-14">
                <span className="absolute inset-0 animate-pulse rounded-full border-4 border-blue-500/20" />
                <span className="absolute inset-0 animate-spin rounded-full border-4 border-transparent border-t-blue-500" />
              </div>
              <p className="text-sm font-semibold">{progressText || "Processing on-device..."}</p>
              <p className="font-mono text-xs opacity-60">Running local cryptographic scanner</p>
              {stalled && <p className="max-w-sm text-xs opacity-80">{STALLED_LOAD_HINT}</p>}
              {onCancel && (
                <button
                  type="button"
                  className={`flex cursor-pointer items-center gap-1.5 rounded-xl px-4 py-2 text-sm font-semibold ${
                    tone.button
                  }`}
                  onClick={(event) => {
                    event.stopPropagation();
                    onCancel();
                  }}
                >
                  <X size={16} />
                  Cancel
                </button>
              )}
            </div>
          ) : (
            <div className="group flex flex-col items-center gap-3">
              <div className="rounded-2xl bg-blue-500/10 p-4 text-blue-500 transition group-hover:scale-105">
                <CloudUpload size={32} />
              </div>
              <h3 className="text-lg font-bold">Drop your PDF Document or Photo here</h3>
              <p className="text-xs opacity-70">
                Supports <em className="font-semibold">PDF, PNG, JPG, JPEG, WebP, HEIC</em> (Up to
                150MB)
              </p>
              <div className="mt-3 flex flex-wrap justify-center gap-3">
                <button
                  type="button"
                  className="rounded-xl bg-blue-600 px-5 py-2.5 text-sm font-semibold text-white hover:bg-blue-700"
                  onClick={(event) => {
                    event.stopPropagation();
                    openPicker();
                  }}
                >
                  Browse Files
                </button>
                <button
                  type="button"
                  className={`flex items-center gap-2 rounded-xl px-5 py-2.5 text-sm font-semibold ${
                    tone.button
                  }`}
                  onClick={(event) => {
                    event.stopPropagation();
                    makeSampleStatement();
                  }}
                >
                  <Sparkles size={16} />
                  Try Sample Document
                </button>
              </div>
            </div>
          )}
        </div>

        <div className="mt-8 grid grid-cols-1 gap-4 sm:grid-cols-3">
          {FEATURES.map(({ icon: Icon, tint, title, text }) => (
            <div key={title} className={`rounded-2xl border p-4 ${tone.feature}`}>
              <div className={`mb-3 inline-flex rounded-xl p-2 ${tint}`}>
                <Icon size={18} />
              </div>
              <h4 className="text-sm font-bold">{title}</h4>
              <p className="mt-1 text-xs opacity-70">{text}</p>
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}
