// The numbers of pdf.js's own enums that the engine reads and passes: the operators of a page's
// drawing, the mode its annotations are drawn in, and the kinds, flags and border styles of the
// annotation records it reads back. They are written out here rather than read
// from the library: a page's text is read from the page alone, with no library object at hand, and
// any value imported from "pdfjs-dist" would pull the library into the initial page load, which it
// stays out of until an open needs it. A test holds every entry to the library's own number.

/**
 * By the library's own names: its `OPS`, `AnnotationMode` and `AnnotationType`, and the enums it
 * uses in its annotation records without exporting them (`AnnotationFlag`, the PDF's own bits, and
 * `AnnotationBorderStyleType`), which a test reads back from real records.
 */
export const PDFJS_CODES = {
  OPS: {
    // The graphics state, and the forms and groups that save and restore it.
    setGState: 9,
    save: 10,
    restore: 11,
    transform: 12,
    paintFormXObjectBegin: 74,
    paintFormXObjectEnd: 75,
    beginGroup: 76,
    endGroup: 77,
    // Text: where it goes and how it is spaced, its font, and what shows it.
    beginText: 31,
    setCharSpacing: 33,
    setWordSpacing: 34,
    setHScale: 35,
    setLeading: 36,
    setTextRenderingMode: 38,
    setTextRise: 39,
    moveText: 40,
    setLeadingMoveText: 41,
    setTextMatrix: 42,
    nextLine: 43,
    setFont: 37,
    showText: 44,
    showSpacedText: 45,
    nextLineShowText: 46,
    nextLineSetSpacingShowText: 47,
    // An annotation's appearance, drawn inside the page's list.
    beginAnnotation: 80,
    endAnnotation: 81,
    // Pictures and shadings, which a drawing may leave out.
    paintImageXObject: 85,
    paintImageXObjectRepeat: 88,
    shadingFill: 62,
    setFillColorN: 55,
    setStrokeColorN: 53,
  },
  AnnotationMode: { ENABLE: 1 },
  AnnotationType: { TEXT: 1, LINK: 2, FILEATTACHMENT: 17, WIDGET: 20 },
  AnnotationFlag: { HIDDEN: 0x02, NOVIEW: 0x20 },
  AnnotationBorderStyleType: { DASHED: 2, BEVELED: 3, INSET: 4, UNDERLINE: 5 },
} as const;

/** The operations of a page's drawing, as the library numbers them. */
export const PDFJS_OPS = PDFJS_CODES.OPS;

/**
 * `AnnotationMode.ENABLE`: annotations and filled-in form fields drawn into the page, as it is
 * drawn on screen and burned, and as it is listed for its fonts (annotations' fonts too).
 */
export const ANNOTATIONS_DRAWN = PDFJS_CODES.AnnotationMode.ENABLE;

/** The kinds, flags and border styles of an annotation record. */
export const ANNOTATION_TYPES = PDFJS_CODES.AnnotationType;
export const ANNOTATION_FLAGS = PDFJS_CODES.AnnotationFlag;
export const ANNOTATION_BORDER_STYLES = PDFJS_CODES.AnnotationBorderStyleType;
