// The application's wiring: the studio store gets the real load, burn and search modules here,
// so that the store itself imports nothing that comes after it.
import { buildBurnOptions } from "../burn/firmName";
import {
  createBurnRedactions,
  type BurnCommit,
  type BurnSnapshot,
  type BurnStudio,
} from "../burn/burnSequence";
import { findTextOnPages, makeSearchBoxes } from "../detection/find";
import { defaultLoadServices } from "../intake/loadServices";
import type { BurnRunner, StudioAccess, StudioServices, StudioState } from "../studio/store";

export { buildBurnOptions };

function snapshot(state: StudioState): BurnSnapshot {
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

function committed(state: StudioState, commit: BurnCommit): StudioState {
  const done = {
    ...state,
    isBurned: true,
    burnedBlob: commit.blob,
    sanitizedResult: commit.result,
    selectedBoxId: null,
  };
  if (commit.kind === "pdf") {
    const others = state.openDocuments.filter((d) => d !== commit.previous);
    return {
      ...done,
      openDocuments: [...others, commit.burnedDocument],
      burnedDocument: commit.burnedDocument,
      pdfPages: commit.burnedDocument.pages,
    };
  }
  return { ...done, burnedPhotoUrl: commit.photoUrl, photoImageElement: commit.photo };
}

function burnStudio(access: StudioAccess): BurnStudio {
  return {
    read: () => snapshot(access.getState()),
    setProgress: (isProcessing, progressText) =>
      access.setState({ ...access.getState(), isProcessing, progressText }),
    commit: (commit) => access.setState(committed(access.getState(), commit)),
  };
}

// One burn sequence per store, so a second press while a burn runs joins that burn.
const burnsByStudio = new WeakMap<StudioAccess, ReturnType<typeof createBurnRedactions>>();

const burnRedactions: BurnRunner = (access, options) => {
  let burn = burnsByStudio.get(access);
  if (!burn) {
    burn = createBurnRedactions({ studio: burnStudio(access) });
    burnsByStudio.set(access, burn);
  }
  return burn(options);
};

export const studioServices: StudioServices = {
  load: defaultLoadServices,
  burnRedactions,
  findTextOnPages,
  makeSearchBoxes,
};
