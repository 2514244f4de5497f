import { afterEach, describe, expect, it, vi } from "vitest";
import { detectFaces, faceBoxes } from "./faces";

const image = (width: number, height: number) =>
  ({ naturalWidth: width, naturalHeight: height, width, height }) as HTMLImageElement;
const face = (x: number, y: number, width: number, height: number) => ({
  boundingBox: { x, y, width, height },
});

afterEach(() => vi.restoreAllMocks());

describe("face boxes", () => {
  it("pads 15 % and 20 % and previews the rounded size", () => {
    const [box] = faceBoxes([face(200, 100, 100, 100)], 1000, 500, "blackout", 1234);
    const { bbox, ...rest } = box;
    expect([bbox.x, bbox.y, bbox.w, bbox.h].map((v) => Number(v.toFixed(9)))).toEqual([
      18.5, 16, 13, 28,
    ]);
    expect(rest).toEqual({
      id: "face-0-1234",
      refCode: "FACE-1",
      category: "faces",
      type: "face",
      label: "Detected Face #1",
      valuePreview: "Face region (13% × 28%)",
      active: true,
      page: 1,
      style: "blur",
      blurRadius: 20,
      mosaicBlockSize: 16,
    });
  });

  it("keeps the full padded width at the left edge and cuts at the right and bottom", () => {
    const [left] = faceBoxes([face(10, 100, 100, 100)], 1000, 1000, "mosaic", 0);
    expect(left.bbox.x).toBe(0);
    expect(left.bbox.w).toBeCloseTo(13);
    expect(left.style).toBe("mosaic");
    const [corner] = faceBoxes([face(950, 950, 50, 50)], 1000, 1000, "custom", 0);
    expect(corner.bbox.x + corner.bbox.w).toBeCloseTo(100);
    expect(corner.bbox.y + corner.bbox.h).toBeCloseTo(100);
    expect(corner.customColor).toBeUndefined();
  });

  it("gives at most ten boxes", () => {
    const faces = Array.from({ length: 11 }, (_, i) => face(i * 50, 0, 40, 40));
    const boxes = faceBoxes(faces, 1000, 1000, "whiteout", 0);
    expect(boxes.map((b) => b.refCode)).toEqual(
      Array.from({ length: 10 }, (_, i) => `FACE-${i + 1}`),
    );
  });
});

describe("detectFaces", () => {
  it("is silently empty without a detector or a size", async () => {
    const warn = vi.spyOn(console, "warn");
    expect(await detectFaces(image(100, 100), "blackout", {})).toEqual([]);
    expect(await detectFaces(image(0, 0), "blackout", { FaceDetector: class {} })).toEqual([]);
    expect(warn).not.toHaveBeenCalled();
  });

  it("asks the platform detector in fast mode for ten faces", async () => {
    const options: unknown[] = [];
    class FaceDetector {
      constructor(o: unknown) {
        options.push(o);
      }
      detect = async () => [face(0, 0, 10, 10)];
    }
    const boxes = await detectFaces(image(100, 100), "blur", { FaceDetector });
    expect(options).toEqual([{ fastMode: true, maxDetectedFaces: 10 }]);
    expect(boxes).toHaveLength(1);
  });

  it("warns and gives no boxes when the detector fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    class FaceDetector {
      detect = async () => {
        throw new Error("NotSupportedError");
      };
    }
    expect(await detectFaces(image(100, 100), "blur", { FaceDetector })).toEqual([]);
    expect(warn).toHaveBeenCalledWith(
      "Native FaceDetector failed or unsupported in this browser",
      expect.any(Error),
    );
  });
});
