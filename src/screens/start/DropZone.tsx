import { CloudUpload, Sparkles } from "lucide-react";
import { useRef, useState, type ChangeEvent, type DragEvent, type ReactNode } from "react";

const FILE_ACCEPT = "image/*,application/pdf,.pdf,image/jpeg,image/png,image/webp,.heic,.heif";

export interface DropZoneProps {
  /** While a file loads the zone takes no file and shows `busyView` instead of its prompt. */
  isProcessing: boolean;
  busyView: ReactNode;
  onFile: (file: File) => void;
  onSample: () => void;
  zoneTone: string;
  buttonTone: string;
}

/** The start screen's target: a dropped file, the file picker, or the sample document. */
export function DropZone({
  isProcessing,
  busyView,
  onFile,
  onSample,
  zoneTone,
  buttonTone,
}: DropZoneProps) {
  const [highlight, setHighlight] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);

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
    if (file) onFile(file);
  };
  const handleFileChosen = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (file && !isProcessing) onFile(file);
  };

  const zone = highlight ? "border-blue-500 bg-blue-500/5 scale-[1.01]" : zoneTone;

  return (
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
        busyView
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
              className={`flex items-center gap-2 rounded-xl px-5 py-2.5 text-sm font-semibold ${buttonTone}`}
              onClick={(event) => {
                event.stopPropagation();
                onSample();
              }}
            >
              <Sparkles size={16} />
              Try Sample Document
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
