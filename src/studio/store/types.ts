export type Theme = "light" | "dark";

export type { BurnOptions, BurnOutcome, SanitizedResult } from "../../model/burnRecords";
