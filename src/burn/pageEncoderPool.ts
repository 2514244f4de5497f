// The encoding workers a burn leases. They are started ahead while the studio is idle with a PDF
// open, kept from one burn that ends well to the next, and ended with their document; the
// application makes one pool and hands it to the studio's warm-up and to every burn.
import { createPageEncoder, type PageEncoder } from "./pageEncoder";

export interface PageEncoderLease {
  encoder: PageEncoder | null;
  /** After the burn: `succeeded` keeps workers started ahead for the next one. */
  release(succeeded: boolean): void;
}

export interface PageEncoderPool {
  /**
   * Starts the encoding workers and has each encode a small page, so that a burn that follows
   * pays neither their start nor their first, uncompiled pages. Settles once they are warm.
   */
  warm(): Promise<void>;
  /** Ends the workers started ahead (their document was closed); one at work ends with its burn. */
  endWarm(): void;
  /**
   * The workers started ahead when they are free, else a pool of this burn's own. A burn that
   * fails or is called off ends the workers, and with them any page still being encoded.
   */
  lease(): PageEncoderLease;
}

export interface PageEncoderPoolParams {
  /**
   * Starts a set of workers, or gives null where pages cannot be encoded: the real workers
   * unless a test hands in its own.
   */
  startEncoder?: () => PageEncoder | null;
}

export function createPageEncoderPool(params: PageEncoderPoolParams = {}): PageEncoderPool {
  const startEncoder = params.startEncoder ?? (() => createPageEncoder());
  /** Workers started ahead of a burn, while the studio is idle; a burn that ends well keeps them. */
  let kept: { encoder: PageEncoder; busy: boolean } | null = null;

  return {
    warm() {
      if (kept) return Promise.resolve();
      const encoder = startEncoder();
      if (!encoder) return Promise.resolve();
      kept = { encoder, busy: false };
      return encoder.warmUp();
    },

    endWarm() {
      const entry = kept;
      kept = null;
      if (entry && !entry.busy) entry.encoder.close();
    },

    lease() {
      const entry = kept;
      if (entry && !entry.busy) {
        entry.busy = true;
        return {
          encoder: entry.encoder,
          release(succeeded) {
            entry.busy = false;
            if (succeeded && kept === entry) return;
            if (kept === entry) kept = null;
            entry.encoder.close();
          },
        };
      }
      const encoder = startEncoder();
      return { encoder, release: () => encoder?.close() };
    },
  };
}
