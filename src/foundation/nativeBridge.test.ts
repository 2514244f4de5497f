// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Bridge = typeof import("./nativeBridge");
type Invoke = (command: string, args: object, options?: unknown) => Promise<unknown>;

const win = window as unknown as Record<string, unknown>;

/** A fresh module (so a fresh probe memo) with the shell's objects as the test wants them. */
async function loadBridge(shell: { invoke?: Invoke; global?: boolean } = {}): Promise<Bridge> {
  vi.resetModules();
  delete win.__VELMORA_BRIDGE__;
  delete win.__VELMORA__;
  if (shell.invoke) win.__VELMORA_BRIDGE__ = { invoke: shell.invoke };
  if (shell.global) win.__VELMORA__ = {};
  return import("./nativeBridge");
}

afterEach(() => {
  delete win.__VELMORA_BRIDGE__;
  delete win.__VELMORA__;
});

describe("shell script names", () => {
  it("are the names the native shell's document-start script defines", async () => {
    const { SHELL_SCRIPT_NAMES } = await loadBridge();
    expect(SHELL_SCRIPT_NAMES).toEqual({ bridge: "__VELMORA_BRIDGE__", global: "__VELMORA__" });
  });

  it("include the event through which the shell reports how a download ended", async () => {
    const { DOWNLOAD_OUTCOME_EVENT } = await loadBridge();
    expect(DOWNLOAD_OUTCOME_EVENT).toBe("velmora-download-outcome");
  });
});

describe("calling the shell", () => {
  it("passes command, arguments and options through unchanged and prefixes plugin commands", async () => {
    const invoke = vi.fn<Invoke>(async () => "reply");
    const bridge = await loadBridge({ invoke });
    const args = { a: 1 };
    await expect(bridge.invokeShell("cmd", args, { headers: 1 })).resolves.toBe("reply");
    expect(invoke).toHaveBeenLastCalledWith("cmd", args, { headers: 1 });
    await bridge.callNativePlugin("save_file");
    expect(invoke).toHaveBeenLastCalledWith("plugin:velmora-native|save_file", {}, undefined);
    expect(bridge.PLUGIN_COMMAND_PREFIX).toBe("plugin:velmora-native|");
  });

  it("rejects, never throws, when the page has the shell's global object but no bridge", async () => {
    const bridge = await loadBridge({ global: true });
    expect(bridge.isInShell()).toBe(true);
    const call = bridge.callNativePlugin("is_available");
    expect(call).toBeInstanceOf(Promise);
    await expect(call).rejects.toThrow();
  });

  it.each([
    [{}, false],
    [{ global: true }, true],
    [{ invoke: async () => null }, true],
  ])("isInShell with %o is %s", async (shell, expected) => {
    const bridge = await loadBridge(shell as { invoke?: Invoke; global?: boolean });
    expect(bridge.isInShell()).toBe(expected);
  });
});

describe("availability probe", () => {
  it("outside the shell yields null without sending anything", async () => {
    const bridge = await loadBridge();
    await expect(bridge.getNativeCapabilities()).resolves.toBeNull();
  });

  it.each<[string, Invoke]>([
    ["a refused probe", async () => Promise.reject(new Error("command not allowed"))],
    ["available false", async () => ({ available: false, platform: "android" })],
    ["an empty reply", async () => undefined],
    ["a null reply", async () => null],
    ["a reply that is not an object", async () => "yes"],
  ])("inside the shell, %s yields null", async (_case, invoke) => {
    const bridge = await loadBridge({ invoke });
    await expect(bridge.getNativeCapabilities()).resolves.toBeNull();
  });

  it("returns a full reply as it came, extra fields included", async () => {
    const reply = { available: true, platform: "ios", version: "2.1", pdf: true };
    const bridge = await loadBridge({ invoke: async () => reply });
    await expect(bridge.getNativeCapabilities()).resolves.toBe(reply);
  });

  it("sends one probe for concurrent first callers and never again, even after a refusal", async () => {
    const invoke = vi.fn<Invoke>(async () => Promise.reject(new Error("denied")));
    const bridge = await loadBridge({ invoke });
    const first = [
      bridge.getNativeCapabilities(),
      bridge.getNativeCapabilities(),
      bridge.getNativeCapabilities(),
    ];
    expect(new Set(first).size).toBe(1);
    expect(await Promise.all(first)).toEqual([null, null, null]);
    await bridge.getNativeCapabilities();
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith("plugin:velmora-native|is_available", {}, undefined);
  });
});

describe("errorText", () => {
  const cyclic: Record<string, unknown> = { name: "loop" };
  cyclic.self = cyclic;
  class Coded {
    get message() {
      return "PDF_LOCKED: inherited";
    }
  }

  it.each<[string, unknown, string]>([
    ["a text", "PDF_LOCKED", "PDF_LOCKED"],
    ["an error", new Error("x PHOTOS_PERMISSION_DENIED y"), "x PHOTOS_PERMISSION_DENIED y"],
    ["an inherited message", new Coded(), "PDF_LOCKED: inherited"],
    ["a null message", { message: null }, ""],
    ["a numeric message", { message: 42 }, "42"],
    ["an object without message", { code: "SAVE_UNSUPPORTED" }, '{"code":"SAVE_UNSUPPORTED"}'],
    ["a number", 7, "7"],
    ["null", null, "null"],
    ["undefined", undefined, "undefined"],
    ["a cycle", cyclic, "[object Object]"],
  ])("of %s", (_case, value, expected) => {
    return loadBridge().then(({ errorText }) => expect(errorText(value)).toBe(expected));
  });

  it("of an object that cannot be turned into text does not throw", async () => {
    const { errorText } = await loadBridge();
    const bare = Object.create(null) as Record<string, unknown>;
    bare.self = bare;
    expect(typeof errorText(bare)).toBe("string");
  });
});

describe("blobToBase64", () => {
  let bridge: Bridge;
  beforeEach(async () => {
    bridge = await loadBridge();
  });

  it.each([
    [new Uint8Array([]), ""],
    [new Uint8Array([0xff]), "/w=="],
    [new Uint8Array([0x25, 0x50, 0x44, 0x46, 0xfb, 0xff]), "JVBERvv/"],
  ])("encodes %o as standard padded Base64", async (bytes, expected) => {
    await expect(bridge.blobToBase64(new Blob([bytes]))).resolves.toBe(expected);
  });

  it("encodes a large file without line breaks", async () => {
    const bytes = new Uint8Array(300_000).map((_, i) => i % 251);
    const text = await bridge.blobToBase64(new Blob([bytes]));
    expect(text).not.toMatch(/\s/);
    expect(Buffer.from(text, "base64").equals(Buffer.from(bytes))).toBe(true);
  });

  it("rejects with the reader's error event", async () => {
    const failing = vi.spyOn(FileReader.prototype, "readAsDataURL").mockImplementation(function (
      this: FileReader,
    ) {
      setTimeout(() => this.onerror?.(new ProgressEvent("error") as ProgressEvent<FileReader>));
    });
    try {
      const err = await bridge.blobToBase64(new Blob(["x"])).catch((e: unknown) => e);
      expect(err).toBeInstanceOf(ProgressEvent);
      expect(bridge.errorText(err)).toBe('{"isTrusted":false}');
    } finally {
      failing.mockRestore();
    }
  });
});
