import type { Theme } from "../studio/store";

/**
 * A view's tone map, one set of classes a theme. The light theme's names the tones and the dark
 * theme must give each of them and no other, so the tones are written once: their type is the
 * map's own (`(typeof MAP)[Theme]` where another file needs it).
 */
export function themeTones<Tone extends Record<string, string>>(tones: {
  light: Tone;
  dark: NoInfer<Tone>;
}): Record<Theme, Tone> {
  return tones;
}
