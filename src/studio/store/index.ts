export { useStudioStore, useStudioStoreOf } from "./useStudioStore";
export {
  createStudioStore,
  studioStoreObject,
  type BurnRunner,
  type StudioAccess,
  type StudioServices,
  type StudioStoreHandle,
} from "./studioStore";
export { createInitialState, type StudioState } from "./state";
export { HISTORY_LIMIT } from "./history";
export { closeAllDocuments } from "./studioOperations";
export {
  type BurnOptions,
  type BurnOutcome,
  type SanitizedResult,
  type StudioStore,
  type Theme,
} from "./types";
