// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Chains = typeof import("./shareSave");
type Invoke = (command: string, args: Record<string, unknown>) => Promise<unknown>;

const win = window as unknown as Record<string, unknown>;
const nav = navigator as unknown as Record<string, unknown>;

interface Setting {
  /** Native plugin platform; absent means the probe is refused (the desktop) or never sent. */
  platform?: string;
  inShell?: boolean;
  /** Answers for native commands other than the probe; a thrown value rejects the command. */
  native?: Record<string, (args: Record<string, unknown>) => unknown>;
  webShare?: {
    canShare?: (data: ShareData) => boolean;
    share?: (data: ShareData) => Promise<void>;
  };
  /** What the desktop shell reports for a clicked link, soon after the click; null: nothing. */
  host?: (link: HTMLAnchorElement) => object | null;
}

let commands: { command: string; args: Record<string, unknown> }[];
let clicks: HTMLAnchorElement[];
let hostAnswer: Setting["host"];

/** The shell's report of how a download ended, as the host dispatches it. */
function hostReports(detail: object) {
  window.dispatchEvent(new CustomEvent("velmora-download-outcome", { detail }));
}
const landed = (link: HTMLAnchorElement) => ({
  url: link.href,
  ok: true,
  fileName: link.download,
});

async function loadChains(setting: Setting): Promise<Chains> {
  vi.resetModules();
  commands = [];
  hostAnswer = setting.host;
  if (setting.inShell || setting.platform) {
    const invoke: Invoke = async (command, args) => {
      const name = command.replace("plugin:velmora-native|", "");
      commands.push({ command: name, args });
      if (name === "is_available") {
        if (!setting.platform) throw new Error("plugin command not allowed");
        return { available: true, platform: setting.platform };
      }
      const answer = setting.native?.[name];
      if (!answer) throw new Error(`no answer for ${name}`);
      return answer(args);
    };
    win.__VELMORA_BRIDGE__ = { invoke };
    win.__VELMORA__ = {};
  }
  if (setting.webShare) {
    nav.canShare = setting.webShare.canShare;
    nav.share = setting.webShare.share;
  }
  return import("./shareSave");
}

beforeEach(() => {
  clicks = [];
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
    this: HTMLAnchorElement,
  ) {
    clicks.push(this);
    const detail = hostAnswer?.(this);
    if (detail) setTimeout(() => hostReports(detail), 0);
  });
  URL.createObjectURL = vi.fn(() => "blob:http://127.0.0.1/file");
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  delete win.__VELMORA_BRIDGE__;
  delete win.__VELMORA__;
  delete nav.canShare;
  delete nav.share;
  vi.restoreAllMocks();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

const pdf = () => new Blob(["%PDF-1.7"], { type: "application/pdf" });
const png = () => new Blob([new Uint8Array([0x89, 0x50, 0x4e, 0x47])], { type: "image/png" });
const nativeNames = () => commands.map((c) => c.command);

const sharingAccepts = () => ({
  canShare: vi.fn(() => true),
  share: vi.fn(async () => {}),
});

describe("handing out a file", () => {
  it("inside the desktop shell skips Web Share and downloads through a link", async () => {
    const webShare = sharingAccepts();
    let parentAtClick: ParentNode | null = null;
    const { handOutFile } = await loadChains({
      inShell: true,
      webShare,
      host: (link) => ((parentAtClick = link.parentNode), landed(link)),
    });
    await expect(handOutFile(pdf(), "sanitized_a.pdf")).resolves.toMatchObject({ ok: true });
    expect(webShare.share).not.toHaveBeenCalled();
    expect(nativeNames()).toEqual(["is_available"]);
    expect(clicks).toHaveLength(1);
    expect(clicks[0].download).toBe("sanitized_a.pdf");
    expect(clicks[0].target).toBe("_blank");
    expect(clicks[0].href).toBe("blob:http://127.0.0.1/file");
    expect(parentAtClick).toBe(document.body);
  });

  it("removes the link and revokes its URL 1000 ms after the click", async () => {
    vi.useFakeTimers();
    const { handOutFile } = await loadChains({});
    await handOutFile(pdf(), "a.pdf");
    const link = clicks[0];
    vi.advanceTimersByTime(999);
    expect(link.parentNode).toBe(document.body);
    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(link.parentNode).toBeNull();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:http://127.0.0.1/file");
  });

  it.each<[string, Setting["webShare"], boolean]>([
    ["the sheet takes the file", sharingAccepts(), false],
    [
      "the user dismisses the sheet",
      {
        canShare: () => true,
        share: async () => Promise.reject(new DOMException("dismissed", "AbortError")),
      },
      false,
    ],
    [
      "sharing fails otherwise",
      {
        canShare: () => true,
        share: async () => Promise.reject(new DOMException("denied", "NotAllowedError")),
      },
      true,
    ],
    ["canShare refuses the file", { canShare: () => false, share: async () => {} }, true],
    ["there is no canShare", { share: async () => {} }, true],
  ])("in a browser where %s, downloads: %s", async (_case, webShare, downloads) => {
    const { handOutFile } = await loadChains({ webShare });
    await expect(handOutFile(pdf(), "a.pdf")).resolves.toMatchObject({ ok: true });
    expect(clicks).toHaveLength(downloads ? 1 : 0);
    expect(console.error).not.toHaveBeenCalled();
  });

  it("shares one file of the blob's bytes, typed application/octet-stream when the blob has none", async () => {
    const webShare = sharingAccepts();
    const { handOutFile } = await loadChains({ webShare });
    await handOutFile(new Blob(["abc"]), "notes.bin");
    const [data] = webShare.share.mock.calls[0] as unknown as [ShareData];
    expect(data.files).toHaveLength(1);
    const file = data.files![0];
    const bytes = await new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.readAsText(file);
    });
    expect([file.name, file.type, bytes]).toEqual(["notes.bin", "application/octet-stream", "abc"]);
    expect(webShare.canShare).toHaveBeenCalledWith(data);
  });

  it("with a native plugin shares natively, and a failed share ends the chain as a failure", async () => {
    const webShare = sharingAccepts();
    const ok = await loadChains({ platform: "ios", native: { share_file: () => null }, webShare });
    await expect(ok.handOutFile(png(), "p.png")).resolves.toMatchObject({ ok: true });
    expect(commands[1]).toEqual({
      command: "share_file",
      args: { base64Data: "iVBORw==", filename: "p.png" },
    });

    const failing = await loadChains({ platform: "ios", webShare });
    await expect(failing.handOutFile(png(), "p.png")).resolves.toEqual({
      ok: false,
      reason: "error",
    });
    expect(console.error).toHaveBeenCalledWith("Native share error:", "no answer for share_file");
    expect(webShare.share).not.toHaveBeenCalled();
    expect(clicks).toHaveLength(0);
  });

  it("reports a download link that cannot be made", async () => {
    const { handOutFile } = await loadChains({});
    const failure = new Error("no object URLs here");
    URL.createObjectURL = vi.fn(() => {
      throw failure;
    });
    await expect(handOutFile(pdf(), "a.pdf")).resolves.toEqual({ ok: false, reason: "error" });
    expect(console.error).toHaveBeenCalledWith("Download fallback failed:", failure);
    expect(document.body.querySelectorAll("a")).toHaveLength(0);
  });
});

describe("saveToDevice", () => {
  const refuse = (text: string) => () => {
    throw new Error(text);
  };

  it.each<[string, Setting, boolean, object, string[]]>([
    [
      "desktop shell, photo",
      { inShell: true, host: landed },
      true,
      { ok: true, message: "Saved to Downloads as sanitized_x" },
      ["is_available"],
    ],
    [
      "desktop shell, PDF",
      { inShell: true, host: landed },
      false,
      { ok: true, message: "Saved to Downloads as sanitized_x" },
      ["is_available"],
    ],
    [
      "desktop shell, the host could not write the file",
      {
        inShell: true,
        host: (link) => ({ url: link.href, ok: false, reason: "the download folder is read-only" }),
      },
      true,
      { ok: false, reason: "error", message: "Could not save: the download folder is read-only" },
      ["is_available"],
    ],
    [
      "native photo saved",
      { platform: "android", native: { save_image: () => null } },
      true,
      { ok: true },
      ["is_available", "save_image"],
    ],
    [
      "photo access refused on ios",
      { platform: "ios", native: { save_image: refuse("PHOTOS_PERMISSION_DENIED") } },
      true,
      { ok: false, reason: "permission", message: "Allow Photos access in Settings" },
      ["is_available", "save_image"],
    ],
    [
      "storage access refused elsewhere, both codes in the text",
      {
        platform: "android",
        native: { save_image: refuse("SAVE_UNSUPPORTED after PHOTOS_PERMISSION_DENIED") },
      },
      true,
      { ok: false, reason: "permission", message: "Allow storage access in Settings" },
      ["is_available", "save_image"],
    ],
    [
      "image saving unsupported, shared instead",
      {
        platform: "ios",
        native: { save_image: refuse("SAVE_UNSUPPORTED"), share_file: () => null },
      },
      true,
      { ok: true },
      ["is_available", "save_image", "share_file"],
    ],
    [
      "image save failing otherwise",
      { platform: "ios", native: { save_image: refuse("disk full") } },
      true,
      { ok: false, reason: "error", message: "Could not save \u2014 try Share" },
      ["is_available", "save_image"],
    ],
    [
      "android PDF saved as a file",
      { platform: "android", native: { save_file: () => null } },
      false,
      { ok: true },
      ["is_available", "save_file"],
    ],
    [
      "android PDF save failing, shared instead",
      { platform: "android", native: { save_file: refuse("nope"), share_file: () => null } },
      false,
      { ok: true },
      ["is_available", "save_file", "share_file"],
    ],
    [
      "ios PDF goes straight to sharing",
      { platform: "ios", native: { share_file: () => null } },
      false,
      { ok: true },
      ["is_available", "share_file"],
    ],
    [
      "every way failing",
      { platform: "ios", native: { save_image: refuse("SAVE_UNSUPPORTED") } },
      true,
      { ok: false, reason: "error", message: "Could not save" },
      ["is_available", "save_image", "share_file"],
    ],
  ])("%s", async (_case, setting, isImage, expected, sent) => {
    const { saveToDevice } = await loadChains(setting);
    const blob = isImage ? png() : pdf();
    await expect(saveToDevice(blob, "sanitized_x", isImage)).resolves.toEqual(expected);
    expect(nativeNames()).toEqual(sent);
  });

  it("sends the file's Base64 and name, and logs the failures the user is not told about", async () => {
    const { saveToDevice } = await loadChains({
      platform: "android",
      native: { save_file: refuse("FS error"), share_file: () => null },
    });
    await saveToDevice(pdf(), "sanitized_b.pdf", false);
    expect(commands[1].args).toEqual({ base64Data: "JVBERi0xLjc=", filename: "sanitized_b.pdf" });
    expect(console.error).toHaveBeenCalledWith("Save file failed:", "FS error");

    const images = await loadChains({
      platform: "ios",
      native: { save_image: refuse("disk full") },
    });
    await images.saveToDevice(png(), "p.png", true);
    expect(commands[1].args).toEqual({ base64Data: "iVBORw==" });
    expect(console.error).toHaveBeenCalledWith("Save image failed:", "disk full");
  });

  it("does not log a refused permission", async () => {
    const { saveToDevice } = await loadChains({
      platform: "ios",
      native: { save_image: refuse("PHOTOS_PERMISSION_DENIED") },
    });
    await saveToDevice(png(), "p.png", true);
    expect(console.error).not.toHaveBeenCalled();
  });
});

describe("downloads in the desktop shell", () => {
  let made: string[];
  beforeEach(() => {
    made = [];
    URL.createObjectURL = vi.fn(() => {
      made.push(`blob:velmora://localhost/${made.length + 1}`);
      return made.at(-1)!;
    });
  });

  it("report nothing before the host's word, and keep the link and its URL until then", async () => {
    vi.useFakeTimers();
    const { saveToDevice } = await loadChains({ inShell: true });
    let settled = false;
    const saving = saveToDevice(pdf(), "sanitized_a.pdf", false).then((result) => {
      settled = true;
      return result;
    });
    await vi.waitFor(() => expect(clicks).toHaveLength(1));
    // Past the second after which the browser path lets its link go.
    await vi.advanceTimersByTimeAsync(1100);
    expect(settled).toBe(false);
    expect(clicks[0].parentNode).toBe(document.body);
    expect(URL.revokeObjectURL).not.toHaveBeenCalledWith(clicks[0].href);
    hostReports({ url: "blob:velmora://localhost/other", ok: true, fileName: "x.pdf" });
    hostReports({ url: clicks[0].href, ok: true, fileName: "sanitized_a (2).pdf" });
    await expect(saving).resolves.toEqual({
      ok: true,
      message: "Saved to Downloads as sanitized_a (2).pdf",
    });
    expect(clicks[0].parentNode).toBeNull();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith(clicks[0].href);
  });

  it("two saves started together each get their own outcome, whatever order they come in", async () => {
    const { saveToDevice, handOutFile } = await loadChains({ inShell: true });
    const image = saveToDevice(png(), "sanitized_a.png", true);
    const proof = handOutFile(new Blob(["{}"]), "Velmora_Certificate_sanitized_a.json");
    await vi.waitFor(() => expect(clicks).toHaveLength(2));
    expect(new Set(clicks.map((link) => link.href)).size).toBe(2);
    const link = (name: string) => clicks.find((each) => each.download === name)!;
    const proofLink = link("Velmora_Certificate_sanitized_a.json");
    hostReports({ url: proofLink.href, ok: false, reason: "no room left on the disk" });
    hostReports({ url: link("sanitized_a.png").href, ok: true, fileName: "sanitized_a.png" });
    await expect(image).resolves.toEqual({
      ok: true,
      message: "Saved to Downloads as sanitized_a.png",
    });
    await expect(proof).resolves.toEqual({
      ok: false,
      reason: "error",
      message: "Could not save: no room left on the disk",
    });
  });

  it("counts a download the host never reports as failed", async () => {
    vi.useFakeTimers();
    const { saveToDevice, DOWNLOAD_OUTCOME_TIMEOUT_MS } = await loadChains({ inShell: true });
    const saving = saveToDevice(png(), "sanitized_a.png", true);
    await vi.waitFor(() => expect(clicks).toHaveLength(1));
    await vi.advanceTimersByTimeAsync(DOWNLOAD_OUTCOME_TIMEOUT_MS);
    await expect(saving).resolves.toEqual({
      ok: false,
      reason: "error",
      message: "Could not save: the download did not report back",
    });
    expect(clicks[0].parentNode).toBeNull();
  });
});
