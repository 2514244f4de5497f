import { useEffect, useRef, useState } from "react";
import type { Point } from "./gestures";
import { listenWhileGesturing, type GestureEnd, type GesturePhase } from "./gestureEvents";
import { useLatest } from "../hooks";

/** How a component runs one gesture machine: its step, and what the events and effects mean here. */
export interface GestureWiring<S extends { phase: GesturePhase }, E, F, V> {
  step: (state: S, event: E) => { state: S; effects: F[] };
  idle: S;
  perform: (effect: F) => void;
  /** What of the state the component renders; re-renders happen only when this changes. */
  show: (state: S) => V;
  /** The event a window move becomes, or null to ignore it. */
  moveEvent: (point: Point) => E | null;
  endEvent: (how: GestureEnd, event?: PointerEvent | MouseEvent) => E;
  withMouse?: boolean;
}

/**
 * Runs a gesture machine: events go through its pure step, the effects are carried out, and while
 * it is not idle the window's moves and ends are fed to it. The state lives in a ref, so a release
 * that arrives before the last move has rendered still sees that move.
 */
export function useGestureMachine<S extends { phase: GesturePhase }, E, F, V>(
  wiring: GestureWiring<S, E, F, V>,
): { shown: V; dispatch: (event: E) => void } {
  const latest = useLatest(wiring);
  const state = useRef(wiring.idle);
  const detach = useRef<(() => void) | null>(null);
  const [shown, setShown] = useState(() => wiring.show(wiring.idle));

  const [dispatch] = useState(() => {
    const run = (event: E) => {
      const { step, show, perform } = latest.current;
      const next = step(state.current, event);
      state.current = next.state;
      const live = next.state.phase !== "idle";
      if (live && !detach.current) {
        detach.current = listenWhileGesturing(
          (point) => {
            const move = latest.current.moveEvent(point);
            if (move !== null) run(move);
          },
          (how, ended) => run(latest.current.endEvent(how, ended)),
          latest.current.withMouse,
        );
      } else if (!live && detach.current) {
        detach.current();
        detach.current = null;
      }
      setShown(show(next.state));
      for (const effect of next.effects) perform(effect);
    };
    return run;
  });

  useEffect(
    () => () => {
      detach.current?.();
      detach.current = null;
    },
    [],
  );
  return { shown, dispatch };
}
