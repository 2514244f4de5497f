export { useStudioStore, useStudioStoreOf } from "./useStudioStore";
export {
  createStudioStore,
  studioStoreObject,
  type BurnRunner,
  type StudioAccess,
  type StudioServices,
} from "./studioStore";
export { type StudioState } from "./state";
export { type StudioStore, type Theme } from "./types";
