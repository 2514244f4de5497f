// Hands a finished file to the user: the native plugin when it answers, the browser's Web Share
// outside the shell, and last a download link, which works everywhere (the desktop shell ends
// here). Neither chain rejects: every failure becomes its result.
//
// A browser never says how a download ended, so there a clicked link counts as handed out. The
// desktop shell does say, per link, and there the page waits for that word before it reports
// anything: a download the host could not write is a failure, never a success.
import {
  blobToBase64,
  callNativePlugin,
  DOWNLOAD_OUTCOME_EVENT,
  errorText,
  getNativeCapabilities,
  isInShell,
} from "./nativeBridge";

export interface SaveResult {
  ok: boolean;
  reason?: "permission" | "error";
  /** The text to show: why it failed, or, where the shell confirmed a download, where it went. */
  message?: string;
}

const DOWNLOAD_LINK_LIFETIME_MS = 1000;
/** How long the page waits for the shell to report a download before it counts it as failed. */
export const DOWNLOAD_OUTCOME_TIMEOUT_MS = 60_000;

/**
 * Shares the file, or downloads it where sharing is not to be had, telling what the shell reported
 * where it reports anything.
 */
export async function handOutFile(blob: Blob, filename: string): Promise<SaveResult> {
  if (await getNativeCapabilities()) {
    try {
      const base64Data = await blobToBase64(blob);
      await callNativePlugin("share_file", { base64Data, filename });
      return { ok: true };
    } catch (err) {
      console.error("Native share error:", errorText(err));
      return { ok: false, reason: "error" };
    }
  }
  if (!isInShell()) {
    const shared = await tryWebShare(blob, filename);
    if (shared) return { ok: true };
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

interface DownloadOutcome {
  url: string;
  ok: boolean;
  fileName?: string;
  reason?: string;
}

/** Downloads still waiting for the shell's word, by the URL of their link. */
const awaitingOutcome = new Map<string, (outcome: DownloadOutcome) => void>();
let listening = false;

function listenForOutcomes() {
  if (listening) return;
  listening = true;
  window.addEventListener(DOWNLOAD_OUTCOME_EVENT, (event) => {
    const detail = (event as CustomEvent<unknown>).detail as Partial<DownloadOutcome> | null;
    if (!detail || typeof detail.url !== "string") return;
    const settle = awaitingOutcome.get(detail.url);
    if (!settle) return;
    awaitingOutcome.delete(detail.url);
    settle({ ...detail, url: detail.url, ok: detail.ok === true });
  });
}

function outcomeResult(outcome: DownloadOutcome, filename: string): SaveResult {
  if (outcome.ok) {
    const name =
      typeof outcome.fileName === "string" && outcome.fileName ? outcome.fileName : filename;
    return { ok: true, message: `Saved to Downloads as ${name}` };
  }
  const reason =
    typeof outcome.reason === "string" && outcome.reason ? outcome.reason : "unknown error";
  console.error("Download failed:", reason);
  return { ok: false, reason: "error", message: `Could not save: ${reason}` };
}

async function downloadThroughLink(blob: Blob, filename: string): Promise<SaveResult> {
  let url: string | undefined;
  let anchor: HTMLAnchorElement | undefined;
  let reported: Promise<DownloadOutcome> | undefined;
  try {
    url = URL.createObjectURL(blob);
    anchor = document.createElement("a");
    anchor.href = url;
    anchor.download = filename;
    anchor.target = "_blank";
    document.body.appendChild(anchor);
    if (isInShell()) {
      listenForOutcomes();
      const key = url;
      // Registered before the click: the shell may answer before the click returns.
      reported = new Promise<DownloadOutcome>((resolve) => {
        const timer = setTimeout(() => {
          awaitingOutcome.delete(key);
          resolve({ url: key, ok: false, reason: "the download did not report back" });
        }, DOWNLOAD_OUTCOME_TIMEOUT_MS);
        awaitingOutcome.set(key, (outcome) => {
          clearTimeout(timer);
          resolve(outcome);
        });
      });
    }
    anchor.click();
  } catch (err) {
    console.error("Download fallback failed:", err);
    // Nothing was handed out: release what was made so far instead of leaving it to the page.
    if (url) awaitingOutcome.delete(url);
    anchor?.remove();
    if (url) URL.revokeObjectURL(url);
    return { ok: false, reason: "error" };
  }
  const [link, linkUrl] = [anchor, url];
  const release = () => {
    if (link.parentNode === document.body) document.body.removeChild(link);
    URL.revokeObjectURL(linkUrl);
  };
  if (!reported) {
    setTimeout(release, DOWNLOAD_LINK_LIFETIME_MS);
    return { ok: true };
  }
  // The host reads the file through its link, so both stay until it has said how it ended.
  const outcome = await reported;
  release();
  return outcomeResult(outcome, filename);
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
  const handed = await handOutFile(blob, filename);
  if (handed.ok) return handed;
  return { ok: false, reason: "error", message: handed.message ?? "Could not save" };
}
