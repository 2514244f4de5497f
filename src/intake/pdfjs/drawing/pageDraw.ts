// Drawing a page onto a canvas: pdf.js draws what it can, the watch and the annotation plan tell
// what it left out, and frames, ticks and notes' icons are painted in their stead.
import type { PDFPageProxy } from "pdfjs-dist";
import { CancelledError, throwIfCancelled } from "../../../foundation/abort";
import { releaseCanvas } from "../../../foundation/canvas";
import { roundHalfUp } from "../../../foundation/rounding";
import type { PageCanvas } from "../../types";
import { ANNOTATIONS_DRAWN, PDFJS_OPS } from "../libraryCodes";
import { planAnnotations, type AnnotationLook } from "./annotationPlan";
import { watchDrawing } from "./drawingWatch";
import { drawFallbacks } from "./fallbackDrawing";
import { drawNoteIcons } from "./noteIcons";

const MAX_RENDER_SIDE_PX = 4096;
const MAX_RENDER_AREA_PX = 16_000_000;
const DEFAULT_RENDER_SCALE = 2;

/** The scale at which a page of this size (points) is drawn, within the raster limits. */
export function clampRenderScale(width: number, height: number, requested?: number): number {
  let scale = typeof requested === "number" && requested > 0 ? requested : DEFAULT_RENDER_SCALE;
  scale = Math.min(scale, MAX_RENDER_SIDE_PX / Math.max(width, height));
  return Math.min(scale, Math.sqrt(MAX_RENDER_AREA_PX / (width * height)));
}

/**
 * The page's annotations as its drawing sees them. Without them the page is drawn as the
 * library drew it, with nothing added and nothing named.
 */
async function drawnAnnotationLooks(page: PDFPageProxy): Promise<AnnotationLook[]> {
  try {
    return (await page.getAnnotations({ intent: "display" })) as AnnotationLook[];
  } catch (err) {
    console.warn("Annotations could not be read for drawing:", err);
    return [];
  }
}

/**
 * Draws the page onto a fresh canvas at `requested` scale within the raster limits, with its
 * annotations and filled-in form fields, and names on the canvas what the drawing left out.
 */
export async function drawPage(
  page: PDFPageProxy,
  width: number,
  height: number,
  requested = DEFAULT_RENDER_SCALE,
  signal?: AbortSignal,
  skipsPicture = false,
): Promise<PageCanvas> {
  throwIfCancelled(signal);
  const viewport = page.getViewport({ scale: clampRenderScale(width, height, requested) });
  const canvas = document.createElement("canvas");
  canvas.width = roundHalfUp(viewport.width);
  canvas.height = roundHalfUp(viewport.height);
  const context = canvas.getContext("2d");
  if (!context) throw new Error("Could not get canvas context");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, canvas.width, canvas.height);
  // Annotations and filled-in form fields are drawn into the raster, as they look on screen;
  // the forms-only mode would leave field values to an HTML layer and out of every burn.
  // A cancelled render stops at its next pause and tells the worker to stop reading the page.
  const watch = watchDrawing(PDFJS_OPS);
  const task = page.render({
    canvas,
    viewport,
    annotationMode: ANNOTATIONS_DRAWN,
    operationsFilter: watch.see,
  });
  // The annotations are asked for while the page draws, so the worker reads them meanwhile.
  const looks = drawnAnnotationLooks(page);
  const cancel = () => task.cancel();
  signal?.addEventListener("abort", cancel, { once: true });
  const raster: PageCanvas = canvas;
  try {
    await task.promise;
    throwIfCancelled(signal);
    // What the drawing left out is read from its objects before the cleanup lets them go.
    const shortfalls = watch.shortfalls(page.objs, page.commonObjs);
    const annotations = await looks;
    throwIfCancelled(signal);
    const plan = planAnnotations(annotations, watch.drawnAnnotations);
    drawFallbacks(context, viewport.transform, plan.drawings);
    drawNoteIcons(context, viewport.transform, plan.icons);
    const pictureLeftOut = skipsPicture && !shortfalls.includes("image");
    raster.undrawn = [
      ...shortfalls,
      ...(pictureLeftOut ? ["image" as const] : []),
      ...plan.undrawn,
    ];
    // The caller owns the raster now; drop the page's parsed drawing state so an open
    // document does not keep every page ever drawn (it is parsed again if drawn again).
    page.cleanup?.();
  } catch (err) {
    // The caller never sees this canvas, so nobody else would release its pixels.
    releaseCanvas(canvas);
    throw signal?.aborted ? new CancelledError() : err;
  } finally {
    signal?.removeEventListener("abort", cancel);
  }
  return raster;
}
