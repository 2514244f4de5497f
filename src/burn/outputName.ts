// Output names: "sanitized_" and the opened name. A photo's extension follows the encoding
// actually written, so a PNG is never handed out as ".heic" or ".jpg".

const EXTENSIONS: Record<string, readonly string[]> = {
  "image/png": [".png"],
  "image/jpeg": [".jpg", ".jpeg"],
};

export function sanitizedFilename(openedName: string, mediaType?: string): string {
  const known = mediaType ? EXTENSIONS[mediaType] : undefined;
  if (!known) return `sanitized_${openedName}`;
  const dot = openedName.lastIndexOf(".");
  const extension = dot > 0 ? openedName.slice(dot).toLowerCase() : "";
  if (known.includes(extension)) return `sanitized_${openedName}`;
  const stem = dot > 0 ? openedName.slice(0, dot) : openedName;
  return `sanitized_${stem}${known[0]}`;
}
