// What the start screen says when a chosen file was not opened, by why it was not.
import { PDF_LOCKED_ALERT, type LoadFailure } from "../../intake/loadSequence";

const LOAD_FAILED_NOTICES = {
  locked: PDF_LOCKED_ALERT,
  xfa: "This PDF is a dynamic (XFA) form. Its filled-in content cannot be shown or burned here, so it was not opened. Save or print it as an ordinary PDF and try again.",
  oversized:
    "This PDF is too large to read safely: its compressed contents expand to more than this machine can hold while reading it, so it was not opened. Split it into smaller files and try again.",
  unreadable:
    "That file could not be opened. It may be damaged, or not a PDF, PNG, JPEG, WebP or HEIC file.",
  // The file is not to blame: one of the program's own files would not load.
  program:
    "That file was not opened because a part of Velmora Studio itself could not be loaded; the file is not at fault. The program's own files may be damaged: reinstall Velmora Studio and try again.",
} as const;

export function loadFailedNotice(failure: LoadFailure): string {
  if (typeof failure === "object") {
    const { width, height } = failure.tooLarge;
    return `The photo is too large to open (${width} × ${height} pixels). Scale it down and try again.`;
  }
  return LOAD_FAILED_NOTICES[failure];
}
