// A burn draws from a copy of its document that no render has touched. Opened when Burn is
// pressed, the copy's open stood in front of the burn's first page, and right after an open it
// waited behind the studio's own first drawing; opened while the studio is idle, it is ready.
import { untilCancelled } from "../../../foundation/abort";
import type { PdfDocument } from "../../types";

/**
 * Files up to this size have their next burn's copy opened ahead. A bigger file would keep a
 * second whole copy of its bytes in the engine for as long as it is reviewed, burned or not.
 */
export const COPY_AHEAD_MAX_BYTES = 64 * 1024 * 1024;

export interface BurnCopies {
  /** Opens the next burn's copy now, unless one is open or opening. */
  prepare(): void;
  /** The copy opened ahead, or else a fresh one; the caller owns it and closes it. */
  take(signal?: AbortSignal): Promise<PdfDocument>;
  /** Closes a copy opened ahead that no burn took; an open still under way is called off. */
  close(): void;
}

export function burnCopies(
  open: (signal?: AbortSignal) => Promise<PdfDocument>,
  openAhead: boolean,
): BurnCopies {
  let prepared: Promise<PdfDocument> | null = null;
  let preparing: AbortController | null = null;
  let closed = false;
  const closeWhenOpen = (opening: Promise<PdfDocument>) =>
    opening.then(
      (copy) => copy.close(),
      () => {},
    );
  return {
    prepare() {
      if (!openAhead || closed || prepared) return;
      preparing = new AbortController();
      prepared = open(preparing.signal);
      // A failed open ahead is tried again, and reported, by the burn that needs the copy.
      prepared.catch(() => {});
    },
    async take(signal) {
      const opening = prepared;
      prepared = null;
      preparing = null;
      if (!opening) return open(signal);
      try {
        return await untilCancelled(opening, signal);
      } catch (err) {
        if (signal?.aborted) {
          void closeWhenOpen(opening);
          throw err;
        }
        return open(signal);
      }
    },
    close() {
      closed = true;
      preparing?.abort();
      if (prepared) void closeWhenOpen(prepared);
      prepared = null;
      preparing = null;
    },
  };
}
