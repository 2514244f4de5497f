import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import {
  createStudioStore,
  studioStoreObject,
  type StudioServices,
  type StudioStoreHandle,
} from "./studioStore";
import type { StudioStore } from "./types";

/**
 * The studio's one store over the services it is given, created on first render and kept for
 * the component's life (later `services` are not read). State lives outside React, so
 * operations (history pushes included) run once per call even where strict mode renders twice.
 */
export function useStudioStore(services: StudioServices): StudioStore {
  const [store] = useState(() => createStudioStore(services));
  return useStudioStoreOf(store);
}

/** A store made elsewhere, as the views read it; a page that drives it from outside uses this. */
export function useStudioStoreOf(store: StudioStoreHandle): StudioStore {
  const view = useSyncExternalStore(store.subscribe, store.getView, store.getView);
  useEffect(() => store.persistTheme(), [store, view.theme]);
  return useMemo(() => studioStoreObject(view, store.operations), [store, view]);
}
