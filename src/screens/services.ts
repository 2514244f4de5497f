// The application's wiring: the studio store gets the real load, burn and search modules here,
// so that the store itself imports nothing that comes after it.
import { createStoreBurnRunner } from "../burn/storeBurn";
import { findTextOnPages, makeSearchBoxes } from "../detection/find";
import { defaultLoadServices } from "../intake/loadServices";
import type { StudioServices } from "../studio/store";

export { buildBurnOptions } from "../burn/firmName";

export const studioServices: StudioServices = {
  load: defaultLoadServices,
  burn: createStoreBurnRunner(),
  findTextOnPages,
  makeSearchBoxes,
};
