import { useEffect, useRef, useState, type RefObject } from "react";

/**
 * A ref that always holds the value of the latest render. Handlers made once (a window listener,
 * a memoised row's callbacks) read it, so they never act on the properties they were made with.
 */
export function useLatest<T>(value: T): RefObject<T> {
  const latest = useRef(value);
  useEffect(() => {
    latest.current = value;
  });
  return latest;
}

/** Runs `fn` after `ms` unless the component has gone by then. */
export type Later = (ms: number, fn: () => void) => void;

/** Timeouts that are all cancelled when the component unmounts, so none sets state after it. */
export function useTimeouts(): Later {
  const [timers] = useState(() => new Set<number>());
  useEffect(
    () => () => {
      timers.forEach((timer) => window.clearTimeout(timer));
      timers.clear();
    },
    [timers],
  );
  const [later] = useState<Later>(() => (ms: number, fn: () => void) => {
    const timer = window.setTimeout(() => {
      timers.delete(timer);
      fn();
    }, ms);
    timers.add(timer);
  });
  return later;
}
