// The burn as the studio store runs it: over the store's whole state value, read and replaced
// through the access the store hands to its runner.
import type { BurnRunner, StudioAccess, StudioState } from "../studio/store";
import {
  createBurnSession,
  type BurnCommit,
  type BurnServices,
  type BurnSession,
  type BurnSnapshot,
} from "../burn/burnSequence";

function snapshotOf(state: StudioState): BurnSnapshot {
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

function committed(state: StudioState, commit: BurnCommit): Partial<StudioState> {
  const shown: Partial<StudioState> =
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

/**
 * The store's burn runner: `createStudioStore({ ..., burn: createStoreBurnRunner(services) })`.
 * One burn runs at a time per store; a call meanwhile gets that burn's outcome.
 */
export function createStoreBurnRunner(services: BurnServices): BurnRunner {
  const sessions = new WeakMap<object, BurnSession>();
  const sessionFor = (access: StudioAccess): BurnSession => {
    let session = sessions.get(access);
    if (!session) {
      const update = (change: Partial<StudioState>) =>
        access.setState({ ...access.getState(), ...change });
      session = createBurnSession({
        ...services,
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
