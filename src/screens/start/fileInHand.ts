// Which file the page was handling when it ended, kept across the restart the desktop shell gives
// it: local storage outlives the web process, the page's own memory does not. A file that ends
// the page a second time is named, so that the user is not invited to try it once more.

/** A file as the page knows it again: by its digest where both have one, else name and size. */
export interface HandledFile {
  name: string;
  size: number;
  digest?: string;
}

export type FileStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

const IN_HAND_KEY = "velmora_file_in_hand_v1";
const ENDED_KEY = "velmora_files_that_ended_the_page_v1";
/** The files that ended the page, newest last; enough to know one again after a few others. */
const ENDED_KEPT = 8;

export function sameFile(a: HandledFile, b: HandledFile): boolean {
  if (a.digest && b.digest) return a.digest === b.digest;
  return a.name === b.name && a.size === b.size;
}

function isHandledFile(value: unknown): value is HandledFile {
  if (typeof value !== "object" || value === null) return false;
  const { name, size, digest } = value as Record<string, unknown>;
  return (
    typeof name === "string" &&
    typeof size === "number" &&
    (digest === undefined || typeof digest === "string")
  );
}

/** What was stored under the key; anything else, or storage that refuses, counts as nothing. */
function read(storage: FileStorage | null, key: string): unknown {
  try {
    const text = storage?.getItem(key);
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

/** A refused write only costs the naming of a file that ends the page twice. */
function write(storage: FileStorage | null, key: string, value: unknown): void {
  try {
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, JSON.stringify(value));
  } catch (error) {
    console.warn("The file in hand could not be noted in local storage:", error);
  }
}

function inHand(storage: FileStorage | null): HandledFile | null {
  const file = read(storage, IN_HAND_KEY);
  return isHandledFile(file) ? file : null;
}

function endedFiles(storage: FileStorage | null): HandledFile[] {
  const files = read(storage, ENDED_KEY);
  return Array.isArray(files) ? files.filter(isHandledFile) : [];
}

/** The file the page handles from now on (again with its digest once that is known). */
export function takeInHand(storage: FileStorage | null, file: HandledFile): void {
  const { name, size, digest } = file;
  write(storage, IN_HAND_KEY, digest ? { name, size, digest } : { name, size });
}

/**
 * The page is done with the file: it was not opened, or the studio closed it. With a file, only
 * that one is let go, so that a load ending late leaves the next file in hand.
 */
export function releaseFromHand(storage: FileStorage | null, file?: HandledFile): void {
  const held = inHand(storage);
  if (held && (!file || sameFile(held, file))) write(storage, IN_HAND_KEY, null);
}

/**
 * After a page end, the file in hand when it came, if that file had ended the page before; null
 * for a first end, or one with no file in hand. It only reads, so that it answers the same until
 * `noteFileThatEnded` has run.
 */
export function fileThatEndedTwice(storage: FileStorage | null): HandledFile | null {
  const held = inHand(storage);
  if (!held) return null;
  return endedFiles(storage).some((file) => sameFile(file, held)) ? held : null;
}

/** The file in hand goes among those that ended the page, and out of hand; a second call does nothing. */
export function noteFileThatEnded(storage: FileStorage | null): void {
  const held = inHand(storage);
  if (!held) return;
  const others = endedFiles(storage).filter((file) => !sameFile(file, held));
  write(storage, ENDED_KEY, [...others, held].slice(-ENDED_KEPT));
  write(storage, IN_HAND_KEY, null);
}
