import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import {
  createStudioStore,
  studioStoreObject,
  type StudioServices,
  type StudioStore,
  type StudioStoreHandle,
} from "./studioStore";
import { VIEW_FIELDS, type StudioView } from "./state";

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

/** The least time between two tellings of a progress line that alone moved. */
export const PROGRESS_PACE_MS = 100;

/**
 * Subscribes to the store, telling of a change that only moves the progress line at the first
 * frame `PROGRESS_PACE_MS` after the last telling: a long document's open moves it for every
 * page, far more often than anyone reads a page count, and every telling renders and lays out
 * the whole application on the thread the open needs. Any other change is told at once, and
 * takes a progress change still waiting with it.
 */
export function subscribePacedByFrames(store: StudioStoreHandle) {
  return (onChange: () => void) => {
    let told = store.getView();
    let toldAt = -Infinity;
    let frame: number | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const tell = () => {
      frame = null;
      told = store.getView();
      toldAt = performance.now();
      onChange();
    };
    const stopWaiting = () => {
      if (frame !== null) cancelAnimationFrame(frame);
      if (timer !== null) clearTimeout(timer);
      frame = timer = null;
    };
    const unsubscribe = store.subscribe(() => {
      const paced = typeof requestAnimationFrame === "function";
      if (paced && onlyProgressMoved(told, store.getView())) {
        if (frame !== null || timer !== null) return;
        const wait = toldAt + PROGRESS_PACE_MS - performance.now();
        if (wait <= 0) {
          frame = requestAnimationFrame(tell);
          return;
        }
        timer = setTimeout(() => {
          timer = null;
          frame = requestAnimationFrame(tell);
        }, wait);
        return;
      }
      stopWaiting();
      tell();
    });
    return () => {
      unsubscribe();
      stopWaiting();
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
