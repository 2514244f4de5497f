// A part of the program itself that would not load: the PDF library's module or its worker. The
// program's own files are damaged or missing then, and the file the user chose is not to blame.

export const BUILT_IN_ASSET_ERROR = "BuiltInAssetError";

export class BuiltInAssetError extends Error {
  override name = BUILT_IN_ASSET_ERROR;
  constructor(part: string, cause: unknown) {
    super(
      `${part} could not be loaded: ${cause instanceof Error ? cause.message : String(cause)}`,
      {
        cause,
      },
    );
  }
}

/**
 * How a module script of the program's own fails to load, in the engines the front end runs in:
 * the import of a chunk that is missing or cut short (Chromium, WebKit, Gecko), or one whose text
 * is not JavaScript any more. Nothing a user's file does inside the PDF library ends this way.
 */
const MODULE_LOAD_FAILURE =
  /dynamically imported module|Importing a module script failed|error loading dynamically imported module/i;

export function isBuiltInAssetFailure(error: unknown): boolean {
  if (!(error instanceof Error)) return false;
  if (error.name === BUILT_IN_ASSET_ERROR) return true;
  if (error.name === "SyntaxError") return true;
  return error.name === "TypeError" && MODULE_LOAD_FAILURE.test(error.message);
}
