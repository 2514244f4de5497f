/**
 * Lets go of a canvas's pixel memory now rather than when the canvas is collected: a canvas of
 * no size holds no pixels, and a long document draws many pages in a row.
 */
export function releaseCanvas(canvas: HTMLCanvasElement | OffscreenCanvas): void {
  canvas.width = 0;
  canvas.height = 0;
}
