// Hands a finished file to the user: the native plugin when it answers, the browser's Web Share
// outside the shell, and last a download link, which works everywhere (the desktop shell ends
// here). Neither chain rejects: every failure becomes its result.
import {
  blobToBase64,
  callNativePlugin,
  errorText,
  getNativeCapabilities,
  isInShell,
} from "./nativeBridge";

export interface SaveResult {
  ok: boolean;
  reason?: "permission" | "error";
  message?: string;
}

const DOWNLOAD_LINK_LIFETIME_MS = 1000;

export async function shareOrDownload(blob: Blob, filename: string): Promise<boolean> {
  if (await getNativeCapabilities()) {
    try {
      const base64Data = await blobToBase64(blob);
      await callNativePlugin("share_file", { base64Data, filename });
      return true;
    } catch (err) {
      console.error("Native share error:", errorText(err));
      return false;
    }
  }
  if (!isInShell()) {
    const shared = await tryWebShare(blob, filename);
    if (shared) return true;
  }
  return downloadThroughLink(blob, filename);
}

/** True when the sheet took the file or the user dismissed it; false to go on downloading. */
async function tryWebShare(blob: Blob, filename: string): Promise<boolean> {
  try {
    const file = new File([blob], filename, { type: blob.type || "application/octet-stream" });
    const data = { files: [file] };
    if (typeof navigator.canShare !== "function" || !navigator.canShare(data)) return false;
    await navigator.share(data);
    return true;
  } catch (err) {
    return (err as { name?: unknown } | null)?.name === "AbortError";
  }
}

function downloadThroughLink(blob: Blob, filename: string): boolean {
  let url: string | undefined;
  let anchor: HTMLAnchorElement | undefined;
  try {
    url = URL.createObjectURL(blob);
    anchor = document.createElement("a");
    anchor.href = url;
    anchor.download = filename;
    anchor.target = "_blank";
    document.body.appendChild(anchor);
    anchor.click();
    const [link, linkUrl] = [anchor, url];
    setTimeout(() => {
      if (link.parentNode === document.body) document.body.removeChild(link);
      URL.revokeObjectURL(linkUrl);
    }, DOWNLOAD_LINK_LIFETIME_MS);
    return true;
  } catch (err) {
    console.error("Download fallback failed:", err);
    // Nothing was handed out: release what was made so far instead of leaving it to the page.
    anchor?.remove();
    if (url) URL.revokeObjectURL(url);
    return false;
  }
}

export async function saveToDevice(
  blob: Blob,
  filename: string,
  isImage: boolean,
): Promise<SaveResult> {
  const capabilities = await getNativeCapabilities();
  if (isImage && capabilities) {
    try {
      await callNativePlugin("save_image", { base64Data: await blobToBase64(blob) });
      return { ok: true };
    } catch (err) {
      const text = errorText(err);
      // A text holding both codes counts as a refused permission.
      if (text.includes("PHOTOS_PERMISSION_DENIED")) {
        const message =
          capabilities.platform === "ios"
            ? "Allow Photos access in Settings"
            : "Allow storage access in Settings";
        return { ok: false, reason: "permission", message };
      }
      if (!text.includes("SAVE_UNSUPPORTED")) {
        console.error("Save image failed:", text);
        return { ok: false, reason: "error", message: "Could not save \u2014 try Share" };
      }
    }
  } else if (!isImage && capabilities?.platform === "android") {
    try {
      await callNativePlugin("save_file", { base64Data: await blobToBase64(blob), filename });
      return { ok: true };
    } catch (err) {
      console.error("Save file failed:", errorText(err));
    }
  }
  if (await shareOrDownload(blob, filename)) return { ok: true };
  return { ok: false, reason: "error", message: "Could not save" };
}
