export { useStudioStore, useStudioStoreOf } from "./useStudioStore";
export {
  createStudioStore,
  studioStoreObject,
  type BurnRunner,
  type StudioAccess,
  type StudioServices,
  type StudioStore,
} from "./studioStore";
export { type StudioState } from "./state";
export { type Theme } from "./types";
