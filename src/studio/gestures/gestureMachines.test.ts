import { describe, expect, it } from "vitest";
import { BOX_GESTURE_IDLE, boxGestureStep, type BoxGestureEvent } from "./boxGesture";
import { DRAW_IDLE, drawStep, drawZone, type DrawEvent } from "./drawGesture";
import type { GestureEnd } from "./gestureEvents";
import { PAN_IDLE, panStep, type PanEvent } from "./panGesture";

/** Feeds events through a step from its idle state; the phases passed and every effect. */
function run<S extends { phase: string }, E, F>(
  step: (state: S, event: E) => { state: S; effects: F[] },
  idle: S,
  events: E[],
) {
  let state = idle;
  const phases: string[] = [];
  const effects: F[] = [];
  for (const event of events) {
    const next = step(state, event);
    state = next.state;
    phases.push(state.phase);
    effects.push(...next.effects);
  }
  return { state, phases, effects };
}

const at = (x: number, y: number) => ({ x, y });
const end = (how: GestureEnd, point?: { x: number; y: number }) =>
  ({ type: "end", how, point }) as const;

describe("the draw gesture", () => {
  const press: DrawEvent = { type: "press", point: at(10, 20) };
  const move: DrawEvent = { type: "move", point: at(30, 50) };
  const zone = { x: 10, y: 20, w: 20, h: 30 };

  it.each<[string, DrawEvent[], unknown[]]>([
    [
      "a release adds the zone up to the release point",
      [press, move, end("release", at(40, 60))],
      [{ type: "add", zone: { x: 10, y: 20, w: 30, h: 40 } }],
    ],
    [
      "a pointercancel adds the zone up to the last point seen",
      [press, move, end("pointercancel")],
      [{ type: "add", zone }],
    ],
    ["the window losing focus adds nothing", [press, move, end("blur")], []],
    ["a switch of tool adds nothing", [press, move, end("tool")], []],
    ["Escape adds nothing", [press, move, end("escape")], []],
    ["a press without a drag adds nothing", [press, end("release", at(10, 20))], []],
    ["a zone of exactly 1 % across adds nothing", [press, end("release", at(11, 40))], []],
  ])("%s; the press's one snapshot stays", (_, events, added) => {
    const { state, effects } = run(drawStep, DRAW_IDLE, events);
    expect(state).toBe(DRAW_IDLE);
    expect(effects).toEqual([{ type: "snapshot" }, ...added]);
  });

  it("goes idle → pointing → dragging, previews the zone, and ignores what comes while idle", () => {
    const { phases } = run(drawStep, DRAW_IDLE, [move, end("release"), press, move, press]);
    expect(phases).toEqual(["idle", "idle", "pointing", "dragging", "dragging"]);
    expect(drawZone(run(drawStep, DRAW_IDLE, [press, move]).state)).toEqual(zone);
    expect(drawZone(DRAW_IDLE)).toBeNull();
  });
});

describe("the pan gesture", () => {
  const press: PanEvent = { type: "press", point: at(100, 100), scroll: { left: 50, top: 80 } };

  it("scrolls against the pointer from the press, each move from the press alone", () => {
    const { effects, phases } = run(panStep, PAN_IDLE, [
      press,
      { type: "move", point: at(90, 130) },
      { type: "move", point: at(120, 100) },
    ]);
    expect(phases).toEqual(["pointing", "dragging", "dragging"]);
    expect(effects).toEqual([
      { type: "scroll", to: { left: 60, top: 50 } },
      { type: "scroll", to: { left: 30, top: 80 } },
    ]);
  });

  it.each<GestureEnd>(["release", "pointercancel", "blur", "tool", "escape"])(
    "%s ends it: later moves scroll nothing",
    (how) => {
      const { state, effects } = run(panStep, PAN_IDLE, [
        press,
        end(how),
        { type: "move", point: at(0, 0) },
      ]);
      expect(state).toBe(PAN_IDLE);
      expect(effects).toEqual([]);
    },
  );
});

describe("the box gesture", () => {
  const start = { x: 10, y: 10, w: 20, h: 10 };
  const press: BoxGestureEvent = {
    type: "press",
    gesture: { kind: "move", press: at(100, 100), start },
    start,
  };
  const moveTo = (x: number): BoxGestureEvent => ({
    type: "move",
    point: at(x, 100),
    width: 1000,
    height: 500,
    current: start,
  });
  const moved = { ...start, x: 15 };

  it.each<[GestureEnd, unknown[]]>([
    ["release", []],
    ["pointercancel", []],
    ["blur", [{ type: "update", bbox: start }]],
    ["tool", [{ type: "update", bbox: start }]],
    ["escape", [{ type: "update", bbox: start }]],
  ])("%s after a move ends it with %j", (how, after) => {
    const { state, effects } = run(boxGestureStep, BOX_GESTURE_IDLE, [
      press,
      moveTo(150),
      moveTo(150),
      end(how),
      moveTo(300),
    ]);
    expect(state).toBe(BOX_GESTURE_IDLE);
    expect(effects).toEqual([{ type: "begin" }, { type: "update", bbox: moved }, ...after]);
  });

  it("called off before any move, sends nothing back", () => {
    const { effects } = run(boxGestureStep, BOX_GESTURE_IDLE, [press, end("blur")]);
    expect(effects).toEqual([{ type: "begin" }]);
  });
});
