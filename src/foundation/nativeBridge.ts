// The page's one road to native code: the desktop shell's script bridge, through which the
// page calls commands of the `velmora-native` plugin. On the desktop the plugin answers no
// command, so the availability probe is refused and every caller takes its in-page path.

/**
 * The two names the shell's document-start script defines on the top window. The native side
 * keeps the same pair as one constant; change both together.
 */
export const SHELL_SCRIPT_NAMES = {
  bridge: "__VELMORA_BRIDGE__",
  global: "__VELMORA__",
} as const;

export const PLUGIN_COMMAND_PREFIX = "plugin:velmora-native|";

/**
 * The window event through which the desktop shell tells the page how a download it started
 * ended. Its detail is `{ url, ok: true, fileName }` or `{ url, ok: false, reason }`, `url` being
 * the link the page clicked. The native side keeps the same name; change both together.
 */
export const DOWNLOAD_OUTCOME_EVENT = "velmora-download-outcome";

/** The `is_available` reply, kept whole; fields beyond these two stay in the record. */
export interface NativeCapabilities {
  available: boolean;
  platform: string;
  [field: string]: unknown;
}

interface ShellBridge {
  invoke: (command: string, args: object, options?: unknown) => Promise<unknown>;
}

function shellWindow(): Record<string, unknown> | undefined {
  return typeof window === "undefined" ? undefined : (window as unknown as Record<string, unknown>);
}

/**
 * Calls the shell's invoke with the three values unchanged. A missing bridge is a rejection,
 * never a synchronous throw, so callers handle both failures in one place.
 */
export async function invokeShell<T = unknown>(
  command: string,
  args: object = {},
  options?: unknown,
): Promise<T> {
  const bridge = shellWindow()?.[SHELL_SCRIPT_NAMES.bridge] as ShellBridge | undefined;
  if (!bridge || typeof bridge.invoke !== "function") {
    throw new Error("The desktop shell's script bridge is not available");
  }
  return (await bridge.invoke(command, args, options)) as T;
}

export function isInShell(): boolean {
  const win = shellWindow();
  return (
    win !== undefined && (SHELL_SCRIPT_NAMES.bridge in win || SHELL_SCRIPT_NAMES.global in win)
  );
}

export function callNativePlugin<T = unknown>(command: string, args?: object): Promise<T> {
  return invokeShell<T>(PLUGIN_COMMAND_PREFIX + command, args ?? {});
}

// One probe per page load: a refused or empty probe means no plugin until the page reloads.
let capabilities: Promise<NativeCapabilities | null> | undefined;

export function getNativeCapabilities(): Promise<NativeCapabilities | null> {
  capabilities ??= isInShell()
    ? callNativePlugin<unknown>("is_available").then(
        (reply) =>
          reply !== null &&
          typeof reply === "object" &&
          (reply as { available?: unknown }).available
            ? (reply as NativeCapabilities)
            : null,
        () => null,
      )
    : Promise.resolve(null);
  return capabilities;
}

/** Any thrown value as text; native failures are recognised by the codes this text contains. */
export function errorText(value: unknown): string {
  if (typeof value === "string") return value;
  try {
    if (typeof value === "object" && value !== null && "message" in value) {
      const message = (value as { message?: unknown }).message;
      return message === null || message === undefined ? "" : String(message);
    }
    const json = JSON.stringify(value);
    if (json) return json;
  } catch {
    // A cycle, a throwing toJSON or getter: fall back to the plain conversion below.
  }
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

/** Standard Base64 of the blob's bytes, without the data-URL prefix. */
export function blobToBase64(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = typeof reader.result === "string" ? reader.result : "";
      const comma = url.indexOf(",");
      resolve(comma < 0 ? "" : url.slice(comma + 1));
    };
    reader.onerror = (event) => reject(event);
    reader.readAsDataURL(blob);
  });
}
