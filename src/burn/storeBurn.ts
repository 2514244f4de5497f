// The burn as the studio store runs it: over the store's whole state value, read and replaced
// through the access the store hands to its runner. The fields are named structurally here, so
// the store plugs this in without the burn depending on the store module.
import type { RedactionBox, RedactionStyle } from "../model/records";
import type { PdfDocument, PdfPage } from "../intake/types";
import {
  createBurnSession,
  type BurnCommit,
  type BurnDependencies,
  type BurnDocument,
  type BurnOptions,
  type BurnOutcome,
  type BurnSession,
  type BurnSnapshot,
  type SanitizedResult,
} from "./burnSequence";

/** The studio state fields a burn reads and writes. */
export interface BurnStoreState {
  doc: BurnDocument | null;
  boxes: readonly RedactionBox[];
  activeStyle: RedactionStyle;
  stripExifGps: boolean;
  engineDocument: PdfDocument | null;
  burnedDocument: PdfDocument | null;
  openDocuments: readonly PdfDocument[];
  pdfPages: readonly PdfPage[];
  cleanPhoto: HTMLImageElement | null;
  photoImageElement: HTMLImageElement | null;
  burnedPhotoUrl: string | null;
  keptExifChunk: Uint8Array | null;
  isBurned: boolean;
  burnedBlob: Blob | null;
  sanitizedResult: SanitizedResult | null;
  selectedBoxId: string | null;
  isProcessing: boolean;
  progressText: string;
}

export interface BurnStoreAccess<S extends BurnStoreState> {
  getState(): S;
  setState(next: S): void;
}

function snapshotOf(state: BurnStoreState): BurnSnapshot {
  return {
    doc: state.doc,
    boxes: state.boxes,
    activeStyle: state.activeStyle,
    stripExifGps: state.stripExifGps,
    engineDocument: state.engineDocument,
    cleanPhoto: state.cleanPhoto,
    photoOnDisplay: state.photoImageElement,
    keptExifChunk: state.keptExifChunk,
    burnedDocument: state.burnedDocument,
    burnedPhotoUrl: state.burnedPhotoUrl,
    sanitizedResult: state.sanitizedResult,
  };
}

function committed(state: BurnStoreState, commit: BurnCommit): Partial<BurnStoreState> {
  const shown: Partial<BurnStoreState> =
    commit.kind === "pdf"
      ? {
          burnedDocument: commit.burnedDocument,
          openDocuments: [
            ...state.openDocuments.filter((doc) => doc !== commit.previous),
            commit.burnedDocument,
          ],
          pdfPages: commit.burnedDocument.pages,
        }
      : { burnedPhotoUrl: commit.photoUrl, photoImageElement: commit.photo };
  return {
    ...shown,
    isBurned: true,
    burnedBlob: commit.blob,
    sanitizedResult: commit.result,
    selectedBoxId: null,
  };
}

/** Burns over a store's state, one session per store. */
export interface StoreBurnRunner {
  burn<S extends BurnStoreState>(
    access: BurnStoreAccess<S>,
    options?: BurnOptions,
  ): Promise<BurnOutcome>;
  /** Calls off the store's running burn; true when one was running. */
  cancel<S extends BurnStoreState>(access: BurnStoreAccess<S>): boolean;
}

/**
 * The store's burn runner: `createStudioStore({ ..., burn: createStoreBurnRunner() })`.
 * One burn runs at a time per store; a call meanwhile gets that burn's outcome.
 */
export function createStoreBurnRunner(
  dependencies: Omit<BurnDependencies, "studio"> = {},
): StoreBurnRunner {
  const sessions = new WeakMap<object, BurnSession>();
  const sessionFor = <S extends BurnStoreState>(access: BurnStoreAccess<S>): BurnSession => {
    let session = sessions.get(access);
    if (!session) {
      const update = (change: Partial<BurnStoreState>) =>
        access.setState({ ...access.getState(), ...change });
      session = createBurnSession({
        ...dependencies,
        studio: {
          read: () => snapshotOf(access.getState()),
          setProgress: (isProcessing, progressText) => update({ isProcessing, progressText }),
          commit: (commit) => update(committed(access.getState(), commit)),
        },
      });
      sessions.set(access, session);
    }
    return session;
  };
  return {
    burn: (access, options) => sessionFor(access).burn(options),
    cancel: (access) => sessions.get(access)?.cancel() ?? false,
  };
}
