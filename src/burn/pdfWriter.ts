// Writes the sanitized PDF: a new document whose every page is one picture of the painted source
// page. Nothing of the source file's objects is carried over, so covered text and metadata have
// nowhere to survive.
import {
  PDFContentStream,
  PDFDict,
  PDFDocument,
  PDFName,
  PDFStream,
  concatTransformationMatrix,
  copyStringIntoBuffer,
  drawObject,
  popGraphicsState,
  pushGraphicsState,
  type PDFRef,
} from "pdf-lib";
import { throwIfCancelled } from "../foundation/abort";
import { canvasRaster, type PagePixels } from "../foundation/pagePixels";
import type { RedactionBox, TextItem } from "../model/records";
import type { PdfDocument, UndrawnPart } from "../intake/types";
import type { PageEncoder } from "./pageEncoder";
import type { PageEncoderPool } from "./pageEncoderPool";
import { COLOUR_COMPONENTS, pageFromPng, type EncodedPage } from "./pageEncoding";
import { releaseCanvas } from "../foundation/canvas";
import { applyRedactionsToCanvas } from "./painter";

const PDF_PRODUCER = "Velmora Studio Engine v1.0 (100% Cryptographically Sanitized On-Device)";
const PDF_CREATOR = "Velmora Studio";
const BURN_RENDER_SCALE = 2;
/** Rasters waiting to be encoded, beyond those the encoder works on; bounds the memory held. */
const PAGES_WAITING = 1;

export type BurnProgress = (page: number, total: number) => void;

/**
 * How page rasters become PDF images; both show the same pixels. "pixels" (the default): boxes
 * painted, rows filtered (grey where every pixel is neutral) and deflated by this module in
 * workers, falling back to "png" where the platform has no stream compressor. "png": the
 * platform's PNG encoder, whose image data is embedded as it stands when it is 8-bit RGB, else the
 * PNG through the PDF library.
 */
export type PageEncoding = "png" | "pixels";

/**
 * A page's active boxes grown over ink their edges cut, read from the page as drawn unpainted
 * and its text items (an invisible layer's words are followed over the scanned ink); the same
 * list when none moves.
 */
export type InkReach = (
  boxes: readonly RedactionBox[],
  page: PagePixels,
  text: readonly TextItem[],
) => readonly RedactionBox[];

export interface BurnPdfOptions {
  reachInk: InkReach;
  /** Where "pixels" pages are encoded: the workers the studio started ahead, when free. */
  pageEncoders: PageEncoderPool;
  pageEncoding?: PageEncoding;
  /** Aborting stops the page being drawn, and the burn with it. */
  signal?: AbortSignal;
  /** Told of every page whose drawing left something out, as it is drawn. */
  onUndrawn?: (page: number, parts: readonly UndrawnPart[]) => void;
}

/**
 * A page picture's compressed data as a PDF stream. The library's own raw stream copies its
 * contents into the file a byte at a time, which made writing the file a visible part of a
 * burn; this one copies them in one block and writes the same bytes.
 */
class ImageStream extends PDFStream {
  constructor(
    dict: PDFDict,
    private readonly contents: Uint8Array,
  ) {
    super(dict);
  }

  override getContents(): Uint8Array {
    return this.contents;
  }

  override getContentsSize(): number {
    return this.contents.length;
  }

  override copyBytesInto(buffer: Uint8Array, offset: number): number {
    this.updateDict();
    let at = offset + this.dict.copyBytesInto(buffer, offset);
    at += copyStringIntoBuffer("\nstream\n", buffer, at);
    buffer.set(this.contents, at);
    at += this.contents.length;
    at += copyStringIntoBuffer("\nendstream", buffer, at);
    return at - offset;
  }
}

/** The page's picture as an image XObject whose dictionary says what its encoder wrote. */
export function embedEncodedPage(pdf: PDFDocument, page: EncodedPage): PDFRef {
  const { width, colourSpace, bitsPerComponent } = page;
  const dict = pdf.context.obj({
    Type: "XObject",
    Subtype: "Image",
    Width: width,
    Height: page.height,
    ColorSpace: colourSpace,
    BitsPerComponent: bitsPerComponent,
    Filter: page.filter,
    DecodeParms: {
      Predictor: page.predictor,
      Colors: COLOUR_COMPONENTS[colourSpace],
      BitsPerComponent: bitsPerComponent,
      Columns: width,
    },
  });
  return pdf.context.register(new ImageStream(dict, page.data));
}

function addImagePage(pdf: PDFDocument, image: PDFRef, width: number, height: number) {
  const page = pdf.addPage([width, height]);
  const name: PDFName = page.node.newXObject("Image", image);
  // A few dozen bytes, written as they stand: the library would compress each page's
  // operators when the file is written, which took longer than all the rest of writing it.
  const operators = PDFContentStream.of(
    pdf.context.obj({}),
    [
      pushGraphicsState(),
      concatTransformationMatrix(width, 0, 0, height, 0, 0),
      drawObject(name),
      popGraphicsState(),
    ],
    false,
  );
  page.node.addContentStream(pdf.context.register(operators));
}

function setInformationFields(pdf: PDFDocument) {
  const epoch = new Date(0);
  pdf.setTitle("");
  pdf.setAuthor("");
  pdf.setSubject("");
  pdf.setKeywords([]);
  pdf.setProducer(PDF_PRODUCER);
  pdf.setCreator(PDF_CREATOR);
  pdf.setCreationDate(epoch);
  pdf.setModificationDate(epoch);
}

const boxesOnPage = (boxes: readonly RedactionBox[], pageNumber: number) =>
  boxes.filter((box) => box.page === pageNumber && box.active);

async function renderUnpainted(source: PdfDocument, pageNumber: number, signal?: AbortSignal) {
  const page = source.pages[pageNumber - 1];
  if (!page) throw new Error(`Missing page ${pageNumber}`);
  return { page, canvas: await page.renderPage(BURN_RENDER_SCALE, signal) };
}

/**
 * The page rendered unpainted, with its active boxes grown over any ink their edges cut. Every
 * box is grown from the page as drawn before any is painted, so that one box's paint is never
 * taken for ink by another.
 */
async function renderWithBoxes(
  source: PdfDocument,
  pageNumber: number,
  boxes: readonly RedactionBox[],
  options: BurnPdfOptions,
) {
  const { page, canvas } = await renderUnpainted(source, pageNumber, options.signal);
  try {
    const pageBoxes = options.reachInk(
      boxesOnPage(boxes, pageNumber),
      canvasRaster(canvas),
      page.textItems,
    );
    return { page, canvas, pageBoxes };
  } catch (error) {
    releaseCanvas(canvas);
    throw error;
  }
}

/** Builds the sanitized PDF: one image page per source page, in order, at the source size. */
export async function burnPdf(
  source: PdfDocument,
  boxes: readonly RedactionBox[],
  onProgress: BurnProgress | undefined,
  options: BurnPdfOptions,
): Promise<Blob> {
  const { signal } = options;
  const drawn = (await source.openForBurn?.(signal)) ?? source;
  // A cancelled burn closes its copy at once, which ends the work the engine does for it: a
  // page render stuck in the engine may never come back to reach the end of the burn.
  const closeCopy = () => {
    if (drawn !== source) drawn.close();
  };
  signal?.addEventListener("abort", closeCopy, { once: true });
  try {
    return await writePdf(reportingUndrawn(drawn, options.onUndrawn), boxes, onProgress, options);
  } finally {
    signal?.removeEventListener("abort", closeCopy);
    closeCopy();
  }
}

/** The document with pages that tell `report` what their drawing left out. */
function reportingUndrawn(source: PdfDocument, report: BurnPdfOptions["onUndrawn"]): PdfDocument {
  if (!report) return source;
  const pages = source.pages.map((page) => ({
    ...page,
    renderPage: async (scale?: number, signal?: AbortSignal) => {
      const canvas = await page.renderPage(scale, signal);
      if (canvas.undrawn?.length) report(page.pageNumber, canvas.undrawn);
      return canvas;
    },
  }));
  return { ...source, pages };
}

async function writePdf(
  source: PdfDocument,
  boxes: readonly RedactionBox[],
  onProgress: BurnProgress | undefined,
  options: BurnPdfOptions,
): Promise<Blob> {
  const pdf = await PDFDocument.create();
  const total = source.numPages;
  const encoding = options.pageEncoding ?? "pixels";
  const lease = encoding === "pixels" ? options.pageEncoders.lease() : null;
  let succeeded = false;
  try {
    await writeEncodedPages(pdf, source, boxes, total, lease?.encoder ?? null, onProgress, options);
    succeeded = true;
  } finally {
    lease?.release(succeeded);
  }
  setInformationFields(pdf);
  const bytes = await pdf.save();
  return new Blob([bytes as BlobPart], { type: "application/pdf" });
}

/** A white, opaque copy: what a reader shows of the raster on a white page, without alpha. */
function opaqueCopy(canvas: HTMLCanvasElement): HTMLCanvasElement {
  const copy = document.createElement("canvas");
  copy.width = canvas.width;
  copy.height = canvas.height;
  const ctx = copy.getContext("2d", { alpha: false, willReadFrequently: true });
  if (!ctx) throw new Error("Could not get 2D canvas context");
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(0, 0, copy.width, copy.height);
  ctx.drawImage(canvas, 0, 0);
  return copy;
}

function canvasPng(canvas: HTMLCanvasElement): Promise<Uint8Array> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => {
      if (!blob) reject(new Error("Canvas blob generation failed"));
      else blob.arrayBuffer().then((buffer) => resolve(new Uint8Array(buffer)), reject);
    }, "image/png"),
  );
}

type PageImage = { encoded: EncodedPage } | { png: Uint8Array };

// Each path lets go of the raster as soon as it has what it needs from it.
async function encodePngRaster(raster: HTMLCanvasElement): Promise<PageImage> {
  // The platform's PNG of an opaque canvas is 8-bit RGB, which a PDF image takes as it stands.
  let png: Uint8Array;
  try {
    const opaque = opaqueCopy(raster);
    releaseCanvas(raster);
    try {
      png = await canvasPng(opaque);
    } finally {
      releaseCanvas(opaque);
    }
  } finally {
    releaseCanvas(raster);
  }
  const encoded = pageFromPng(png);
  return encoded ? { encoded } : { png };
}

/**
 * Renders page `pageNumber`, paints its boxes and starts its encoding. The encoder paints the
 * boxes itself (in a worker where it can), so its raster is handed over unpainted; every other
 * path paints here first.
 */
async function startPage(
  source: PdfDocument,
  pageNumber: number,
  boxes: readonly RedactionBox[],
  encoder: PageEncoder | null,
  options: BurnPdfOptions,
) {
  const { page, canvas, pageBoxes } = await renderWithBoxes(source, pageNumber, boxes, options);
  if (encoder) {
    const image = encoder
      .encodeRaster(canvas, pageBoxes, { last: pageNumber === source.numPages })
      .then((encoded): PageImage => ({ encoded }));
    return { page, image };
  }
  try {
    applyRedactionsToCanvas(canvas, pageBoxes);
  } catch (error) {
    releaseCanvas(canvas);
    throw error;
  }
  return { page, image: encodePngRaster(canvas) };
}

// Page n + 1 renders on the script thread while page n is being encoded; pages are still added
// strictly in order, and only a few rasters (one per encoder, and PAGES_WAITING) are held.
async function writeEncodedPages(
  pdf: PDFDocument,
  source: PdfDocument,
  boxes: readonly RedactionBox[],
  total: number,
  encoder: PageEncoder | null,
  onProgress: BurnProgress | undefined,
  options: BurnPdfOptions,
) {
  const queue: { width: number; height: number; image: Promise<PageImage> }[] = [];
  const inFlight = (encoder ? encoder.parallel : 1) + PAGES_WAITING;
  const addOldest = async () => {
    const next = queue.shift()!;
    const image = await next.image;
    if ("encoded" in image) {
      addImagePage(pdf, embedEncodedPage(pdf, image.encoded), next.width, next.height);
    } else {
      const embedded = await pdf.embedPng(image.png);
      pdf.addPage([next.width, next.height]).drawImage(embedded, {
        x: 0,
        y: 0,
        width: next.width,
        height: next.height,
      });
    }
  };
  try {
    for (let pageNumber = 1; pageNumber <= total; pageNumber++) {
      onProgress?.(pageNumber, total);
      throwIfCancelled(options.signal);
      // Translucent pixels are put over white where the pixels are read, as a reader shows them.
      const { page, image } = await startPage(source, pageNumber, boxes, encoder, options);
      // A failure is seen when the page's turn comes; until then it must not count as unhandled.
      image.catch(() => {});
      queue.push({ width: page.width, height: page.height, image });
      if (queue.length >= inFlight) await addOldest();
    }
    while (queue.length > 0) await addOldest();
  } finally {
    queue.length = 0;
  }
}
