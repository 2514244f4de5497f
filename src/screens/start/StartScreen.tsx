import { Lock, MapPinOff, Sparkles, Zap } from "lucide-react";
import { useEffect, useState } from "react";
import { useLatest } from "../../studio/hooks";
import { DropZone } from "./DropZone";
import { LoadBusyView } from "./LoadBusyView";
import { fileThatEndedTwice, noteFileThatEnded } from "./fileInHand";
import { addressWithoutPageEnd, pageEndFromQuery } from "./pageEnd";
import { PageEndNotice } from "./PageEndNotice";
import { drawSamplePhoto, drawSampleStatement, sampleFromQuery } from "./sampleFiles";
import { useStalledHint } from "./useStalledHint";
import { PALETTE } from "../../studio/palette";
import type { Theme } from "../../studio/store";
import { browserStorage } from "../../studio/store/theme";
import { themeTones } from "../tones";

export interface StartScreenProps {
  onFileSelect: (file: File) => void;
  isProcessing: boolean;
  progressText: string;
  theme: Theme;
  /** A line shown above the drop zone, such as why the last file did not open. */
  notice?: string;
  /** Calls the running load off; the busy view offers it as its Cancel button. */
  onCancel?: () => void;
}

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

const { light, dark } = PALETTE;

const START_TONES = themeTones({
  light: {
    zone: "border-gray-300 bg-white hover:border-blue-400",
    screen: `${light.backdrop} ${light.ink}`,
    badge: light.link,
    notice: light.alert,
    button: `border ${light.rule} bg-white hover:bg-gray-50`,
    feature: `${light.rule} bg-white`,
  },
  dark: {
    zone: "border-white/15 bg-white/[0.03] hover:border-white/30",
    screen: `${dark.backdrop} text-slate-50`,
    badge: dark.link,
    notice: dark.alert,
    button: `border ${dark.rule} bg-white/5 ${dark.hover}`,
    feature: `${dark.rule} bg-white/[0.03]`,
  },
});

export function StartScreen({
  onFileSelect,
  isProcessing,
  progressText,
  theme,
  notice,
  onCancel,
}: StartScreenProps) {
  const tone = START_TONES[theme];
  // The latest props, for the sample timer and the canvas callbacks that outlive a render.
  const latest = useLatest({ onFileSelect, isProcessing });
  const stalled = useStalledHint(isProcessing, progressText);
  // Read once from the address the desktop shell started the page with; the address loses it at
  // once, so that a later visit to this screen does not tell of the same end again.
  const [pageEnd, setPageEnd] = useState(() => pageEndFromQuery(window.location.search));
  // The file in hand when the page ended is read before it is noted as one that ended it.
  const [endedTwiceBy] = useState(() =>
    pageEnd ? (fileThatEndedTwice(browserStorage())?.name ?? null) : null,
  );
  useEffect(() => {
    const address = addressWithoutPageEnd(window.location.href);
    if (address === window.location.href) return;
    if (pageEndFromQuery(window.location.search)) noteFileThatEnded(browserStorage());
    window.history.replaceState(null, "", address);
  }, []);

  const handIn = (file: File | null) => {
    if (!file || latest.current.isProcessing) return;
    // The notice was about the file before this one.
    setPageEnd(null);
    latest.current.onFileSelect(file);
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

        {pageEnd && (
          <PageEndNotice
            end={pageEnd}
            endedTwiceBy={endedTwiceBy}
            tone={tone.notice}
            onDismiss={() => setPageEnd(null)}
          />
        )}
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
        <DropZone
          isProcessing={isProcessing}
          busyView={
            <LoadBusyView
              progressText={progressText}
              stalled={stalled}
              onCancel={onCancel}
              buttonTone={tone.button}
            />
          }
          onFile={handIn}
          onSample={makeSampleStatement}
          zoneTone={tone.zone}
          buttonTone={tone.button}
        />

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
