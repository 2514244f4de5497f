// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import bridgeBody from "./bridge.js?raw";
import { pageValue, runPageScript } from "./run_page_script.ts";

interface Posted {
  token?: string;
  kind?: string;
  command?: string;
  ticket?: number;
  json?: string;
  url?: string;
  name?: string;
}
type Handler = (message: Posted) => unknown;
interface Bridge {
  invoke(command: string, args?: unknown): Promise<unknown>;
}

// The shell's side of the two halves: a ticket for the command, then the arguments' JSON back.
const echo: Handler = (message) =>
  message.ticket === undefined
    ? Promise.resolve({ ticket: 7 })
    : Promise.resolve(JSON.parse(message.json!));

// Each install has a channel and names of its own: the bridge fixes its names on the window for
// good, and its click listener stays.
let installs = 0;

function install(
  handler: Handler,
  limits: { argumentLimit?: number } = {},
  target: Window = window,
) {
  installs += 1;
  const parameters = {
    token: "0123abcd",
    channel: `velmoraTest${installs}`,
    bridgeName: `__TEST_BRIDGE_${installs}__`,
    shellGlobalName: `__TEST_SHELL_${installs}__`,
    argumentLimit: limits.argumentLimit ?? 64,
    nameLimit: 16,
    uncopyable: "cannot be copied",
    tooLarge: "too large",
    nameBroken: "name broken",
    nameTooLong: "name too long",
  };
  const posted: Posted[] = [];
  const page = target as unknown as Record<string, unknown> & {
    webkit?: { messageHandlers: Record<string, { postMessage: Handler }> };
  };
  page.webkit ??= { messageHandlers: {} };
  page.webkit.messageHandlers[parameters.channel] = {
    // A save is told, never answered.
    postMessage(message) {
      posted.push({ ...message });
      return message.kind === "save" ? undefined : handler(message);
    },
  };
  runPageScript(target, bridgeBody, parameters);
  const bridge = page[parameters.bridgeName] as Bridge | undefined;
  return {
    posted,
    parameters,
    bridge,
    // The arguments are made by the page, in its own realm.
    invoke: (command: string, args = "undefined") =>
      bridge!.invoke(command, pageValue(target, args)),
  };
}

describe("the bridge's invoke", () => {
  it("sends the command alone, then the arguments as JSON under the ticket it got back", async () => {
    const { posted, invoke } = install(echo);
    await expect(invoke("plugin:echo|say", "{ a: 1, list: [1, 2] }")).resolves.toEqual({
      a: 1,
      list: [1, 2],
    });
    expect(posted).toEqual([
      { token: "0123abcd", kind: "invoke", command: "plugin:echo|say" },
      {
        token: "0123abcd",
        kind: "invoke",
        command: "plugin:echo|say",
        ticket: 7,
        json: '{"a":1,"list":[1,2]}',
      },
    ]);
  });

  it("sends no arguments as an empty object", async () => {
    for (const args of ["undefined", "null"]) {
      const { posted, invoke } = install(echo);
      await expect(invoke("plugin:echo|say", args)).resolves.toEqual({});
      expect(posted[1].json).toBe("{}");
    }
  });

  it("never looks at the arguments of a command the shell refuses", async () => {
    const { posted, invoke } = install(() =>
      Promise.reject(new Error("command refused: not granted")),
    );
    await expect(invoke("plugin:w|close", "{ callback: function () {} }")).rejects.toBe(
      "command refused: not granted",
    );
    expect(posted).toHaveLength(1);
  });

  it("rejects with plain text when the channel itself fails", async () => {
    const thrown = install(() => {
      throw new Error("the channel is gone");
    });
    await expect(thrown.invoke("plugin:echo|say")).rejects.toBe("the channel is gone");
    const secondRefused = install((message) =>
      message.ticket === undefined ? { ticket: 3 } : Promise.reject("handler failed"),
    );
    await expect(secondRefused.invoke("plugin:echo|say", "{}")).rejects.toBe("handler failed");
  });

  // The limit is large here so that only what cannot be copied is turned back.
  it.each([
    ["a function", "{ callback: function () {} }", "cannot be copied (a function)"],
    ["a symbol", '{ tag: Symbol("x") }', "cannot be copied (a symbol)"],
    ["a document node", "{ node: document.body }", "cannot be copied (a document node)"],
    [
      "a getter that throws",
      'Object.defineProperty({}, "boom", { enumerable: true, get: function () { throw new Error("no"); } })',
      'cannot be copied (reading "boom" failed: no)',
    ],
    [
      "nesting past a thousand levels",
      "(function () { var top = {}; for (var i = 0, at = top; i < 1001; i++) at = at.next = {}; return top; })()",
      "cannot be copied (nested too deeply)",
    ],
    ["a BigInt", "{ n: BigInt(1) }", /^cannot be copied: ./],
    [
      "a cycle",
      "(function () { var self = {}; self.self = self; return self; })()",
      /^cannot be copied: ./,
    ],
  ])("turns back arguments holding %s before they cross", async (_, args, refusal) => {
    const { posted, invoke } = install(echo, { argumentLimit: 1 << 20 });
    const rejected = expect(invoke("plugin:echo|say", args)).rejects;
    await (typeof refusal === "string" ? rejected.toBe(refusal) : rejected.toMatch(refusal));
    expect(posted).toHaveLength(1);
  });

  it("still copies nesting of a thousand levels", async () => {
    const { invoke } = install(echo, { argumentLimit: 1 << 20 });
    const nested =
      "(function () { var top = {}; for (var i = 0, at = top; i < 999; i++) at = at.next = {}; return top; })()";
    await expect(invoke("plugin:echo|say", nested)).resolves.toHaveProperty("next.next.next");
  });

  // The limit is 64 bytes of JSON text in UTF-8; `{"t":""}` is 8 of them.
  it.each([
    ["ASCII text up to the limit", '{ t: "x".repeat(56) }', true],
    ["ASCII text a byte over", '{ t: "x".repeat(57) }', false],
    ["two-byte text up to the limit", '{ t: "\\u00e9".repeat(28) }', true],
    ["two-byte text over it in bytes, not in units", '{ t: "\\u00e9".repeat(29) }', false],
    ["four-byte text up to the limit", '{ t: "\\ud83d\\ude00".repeat(14) }', true],
    ["four-byte text over it", '{ t: "\\ud83d\\ude00".repeat(15) }', false],
    [
      "a sparse array of a hundred million",
      "(function () { var a = []; a.length = 1e8; return { pages: a }; })()",
      false,
    ],
    ["a typed array whose JSON is over it", "{ data: new Uint8Array(11) }", false],
  ])("holds %s against the limit", async (_, args, fits) => {
    const { posted, invoke } = install(echo);
    const call = invoke("plugin:echo|size", args);
    if (fits) {
      await expect(call).resolves.toBeTypeOf("object");
      expect(new TextEncoder().encode(posted[1].json).length).toBeLessThanOrEqual(64);
    } else {
      await expect(call).rejects.toBe("too large");
      expect(posted).toHaveLength(1);
    }
  });

  // Text crosses to the shell as UTF-8: a name that would not survive it is refused whole,
  // before anything is sent. The name limit is 16 bytes here.
  it.each([
    ["a NUL", "plugin:a\u0000b", "name broken"],
    ["a high surrogate at the end", "plugin:a\ud800", "name broken"],
    ["a high surrogate before a letter", "plugin:\ud800b", "name broken"],
    ["a low surrogate alone", "plugin:\udc00", "name broken"],
    ["a surrogate pair", "plugin:\ud83d\ude00", null],
    ["sixteen bytes", "x".repeat(16), null],
    ["seventeen bytes", "x".repeat(17), "name too long"],
    ["eight two-byte letters", "\u00e9".repeat(8), null],
    ["six three-byte letters, eighteen bytes", "\u20ac".repeat(6), "name too long"],
  ])("holds a command name with %s", async (_, name, refusal) => {
    const { posted, invoke } = install(echo);
    if (refusal === null) {
      await expect(invoke(name)).resolves.toEqual({});
      expect(posted[0].command).toBe(name);
    } else {
      await expect(invoke(name)).rejects.toBe(refusal);
      expect(posted).toEqual([]);
    }
  });
});

describe("the bridge in the page", () => {
  it("fixes the bridge and the shell global for good", () => {
    const { parameters, bridge } = install(echo);
    const page = window as unknown as Record<string, unknown>;
    for (const name of [parameters.bridgeName, parameters.shellGlobalName]) {
      const property = Object.getOwnPropertyDescriptor(window, name);
      expect(property).toMatchObject({ writable: false, configurable: false, enumerable: false });
      expect(Object.isFrozen(page[name])).toBe(true);
    }
    expect(typeof bridge!.invoke).toBe("function");
  });

  it("is not there in a frame, nor without its channel", () => {
    const frame = document.createElement("iframe");
    document.body.append(frame);
    const inFrame = install(echo, {}, frame.contentWindow!);
    expect(inFrame.bridge).toBeUndefined();
    frame.remove();

    installs += 1;
    runPageScript(window, bridgeBody, {
      channel: "noSuchChannel",
      bridgeName: `__TEST_BRIDGE_${installs}__`,
    });
    expect(
      (window as unknown as Record<string, unknown>)[`__TEST_BRIDGE_${installs}__`],
    ).toBeUndefined();
  });

  it("turns a click on a download link to the page's own data into a save, name mended", () => {
    const { posted } = install(echo);
    const click = (href: string, download: string | null) => {
      const link = document.createElement("a");
      link.href = href;
      if (download !== null) link.setAttribute("download", download);
      const inside = link.appendChild(document.createElement("span"));
      document.body.append(link);
      const followed = inside.dispatchEvent(
        new MouseEvent("click", { bubbles: true, cancelable: true }),
      );
      link.remove();
      return followed;
    };
    const own = `blob:${location.origin}/0f3c`;
    expect(click(own, "sanitized_a.pdf")).toBe(false);
    expect(click("data:application/pdf;base64,JVBERi0=", "a\u0000b.pdf")).toBe(false);
    expect(click(`blob:${location.origin}/1`, "lone\ud800.pdf")).toBe(false);
    expect(click("https://elsewhere.test/file.pdf", "file.pdf")).toBe(true);
    expect(click("blob:https://elsewhere.test/1", "file.pdf")).toBe(true);
    expect(click(own, null)).toBe(true);
    expect(posted).toEqual([
      { token: "0123abcd", kind: "save", url: own, name: "sanitized_a.pdf" },
      {
        token: "0123abcd",
        kind: "save",
        url: "data:application/pdf;base64,JVBERi0=",
        name: "a_b.pdf",
      },
      { token: "0123abcd", kind: "save", url: `blob:${location.origin}/1`, name: "lone_.pdf" },
    ]);
  });
});
