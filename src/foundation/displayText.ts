// Names that come from outside (file names, the firm name) may carry invisible format controls:
// a right-to-left override turns "invoice_2024_\u202Efdp.exe" into what reads as
// "invoice_2024_exe.pdf". On screen every such control is spelled out; the stored text, the
// download and the certificate keep the name exactly as it was.

const FORMAT_CONTROL = /\p{Cf}/gu;

/** The text with each format control (Unicode category Cf) shown as its code, e.g. "[U+202E]". */
export function visibleFormatControls(text: string): string {
  return text.replace(
    FORMAT_CONTROL,
    (char) => `[U+${char.codePointAt(0)!.toString(16).toUpperCase().padStart(4, "0")}]`,
  );
}
