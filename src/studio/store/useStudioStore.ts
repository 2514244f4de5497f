import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import {
  createStudioStore,
  studioStoreObject,
  type StudioServices,
  type StudioStoreHandle,
} from "./studioStore";
import { VIEW_FIELDS, type StudioView } from "./state";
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

/** True when the only field that differs is the progress line. */
export function onlyProgressMoved(before: StudioView, after: StudioView): boolean {
  return (
    before.progressText !== after.progressText &&
    VIEW_FIELDS.every((key) => key === "progressText" || before[key] === after[key])
  );
}

/**
 * Subscribes to the store, telling of a change that only moves the progress line once a frame
 * at most: a long document's open moves it for every page, far more often than a screen shows,
 * and every telling renders the whole application. Any other change is told at once, and
 * takes a progress change still waiting with it.
 */
export function subscribePacedByFrames(store: StudioStoreHandle) {
  return (onChange: () => void) => {
    let told = store.getView();
    let frame: number | null = null;
    const tell = () => {
      frame = null;
      told = store.getView();
      onChange();
    };
    const unsubscribe = store.subscribe(() => {
      const paced = typeof requestAnimationFrame === "function";
      if (paced && onlyProgressMoved(told, store.getView())) {
        frame ??= requestAnimationFrame(tell);
        return;
      }
      if (frame !== null) cancelAnimationFrame(frame);
      tell();
    });
    return () => {
      unsubscribe();
      if (frame !== null) cancelAnimationFrame(frame);
    };
  };
}

/** A store made elsewhere, as the views read it; a page that drives it from outside uses this. */
export function useStudioStoreOf(store: StudioStoreHandle): StudioStore {
  const subscribe = useMemo(() => subscribePacedByFrames(store), [store]);
  const view = useSyncExternalStore(subscribe, store.getView, store.getView);
  useEffect(() => store.persistTheme(), [store, view.theme]);
  return useMemo(() => studioStoreObject(view, store.operations), [store, view]);
}
