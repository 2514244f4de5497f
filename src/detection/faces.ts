import { roundHalfUp } from "../foundation/rounding";
import type { RedactionBox, RedactionStyle } from "../model/records";

// Faces come only from the web view's own Shape Detection API; where it is missing the photo
// simply gets no face boxes.

interface DetectedFace {
  boundingBox: { x: number; y: number; width: number; height: number };
}

interface FaceDetectorInstance {
  detect(image: HTMLImageElement): Promise<DetectedFace[]>;
}

type FaceDetectorConstructor = new (options: {
  fastMode: boolean;
  maxDetectedFaces: number;
}) => FaceDetectorInstance;

const MAX_FACES = 10;
const PAD_X = 0.15;
const PAD_Y = 0.2;

function faceDetectorOf(scope: unknown): FaceDetectorConstructor | undefined {
  return (scope as { FaceDetector?: FaceDetectorConstructor } | undefined)?.FaceDetector;
}

/** One box per detected face, padded, in percent of the photo. */
export function faceBoxes(
  faces: readonly DetectedFace[],
  width: number,
  height: number,
  style: RedactionStyle,
  now: number,
): RedactionBox[] {
  return faces.slice(0, MAX_FACES).map(({ boundingBox: b }, i) => {
    const padX = PAD_X * b.width;
    const padY = PAD_Y * b.height;
    const x = Math.max(0, ((b.x - padX) / width) * 100);
    const y = Math.max(0, ((b.y - padY) / height) * 100);
    // The padded size is kept when x or y was clamped, so an edge face reaches further in.
    const w = Math.min(100 - x, ((b.width + 2 * padX) / width) * 100);
    const h = Math.min(100 - y, ((b.height + 2 * padY) / height) * 100);
    return {
      id: `face-${i}-${now}`,
      refCode: `FACE-${i + 1}`,
      category: "faces",
      type: "face",
      label: `Detected Face #${i + 1}`,
      valuePreview: `Face region (${roundHalfUp(w)}% × ${roundHalfUp(h)}%)`,
      bbox: { x, y, w, h },
      active: true,
      page: 1,
      style: style === "blackout" ? "blur" : style,
      blurRadius: 20,
      mosaicBlockSize: 16,
    };
  });
}

/** Face boxes for a decoded upright photo; never rejects. */
export async function detectFaces(
  image: HTMLImageElement,
  style: RedactionStyle,
  scope: unknown = globalThis,
): Promise<RedactionBox[]> {
  const width = image.naturalWidth || image.width;
  const height = image.naturalHeight || image.height;
  if (!width || !height) return [];
  const FaceDetector = faceDetectorOf(scope);
  if (!FaceDetector) return [];
  try {
    const detector = new FaceDetector({ fastMode: true, maxDetectedFaces: MAX_FACES });
    const faces = await detector.detect(image);
    return faceBoxes(faces, width, height, style, Date.now());
  } catch (error) {
    console.warn("Native FaceDetector failed or unsupported in this browser", error);
    return [];
  }
}
