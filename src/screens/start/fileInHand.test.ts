import { describe, expect, it, vi } from "vitest";
import {
  fileThatEndedTwice,
  noteFileThatEnded,
  releaseFromHand,
  sameFile,
  takeInHand,
  type FileStorage,
  type HandledFile,
} from "./fileInHand";

function memoryStorage(): FileStorage & { entries: Map<string, string> } {
  const entries = new Map<string, string>();
  return {
    entries,
    getItem: (key) => entries.get(key) ?? null,
    setItem: (key, value) => void entries.set(key, value),
    removeItem: (key) => void entries.delete(key),
  };
}

const scan: HandledFile = { name: "scan.heic", size: 4096 };

/** The file is handled and the page ends under it; then the page starts again. */
function endsThePage(storage: FileStorage, file: HandledFile): HandledFile | null {
  takeInHand(storage, file);
  const twice = fileThatEndedTwice(storage);
  noteFileThatEnded(storage);
  return twice;
}

describe("the file that ended the page", () => {
  it("is named on its second end, also after other files, and never for a first end", () => {
    const storage = memoryStorage();
    expect(endsThePage(storage, scan)).toBeNull();
    expect(endsThePage(storage, scan)).toEqual(scan);
    expect(endsThePage(storage, { name: "other.jpg", size: 10 })).toBeNull();
    expect(endsThePage(storage, { name: "scan.heic", size: 4097 })).toBeNull();
    expect(endsThePage(storage, scan)).toEqual(scan);
  });

  it("is known again by its digest where both have one, by name and size where not", () => {
    const digest = (digest: string) => ({ ...scan, digest });
    const cases: [HandledFile, HandledFile, boolean][] = [
      [scan, { ...scan }, true],
      [scan, digest("a1"), true],
      [digest("a1"), { name: "renamed.heic", size: 1, digest: "a1" }, true],
      [digest("a1"), digest("b2"), false],
      [scan, { ...scan, size: 4095 }, false],
    ];
    for (const [a, b, same] of cases) expect(sameFile(a, b), JSON.stringify([a, b])).toBe(same);
  });

  it("is not one the page let go of before it ended, nor one the next load took the place of", () => {
    const storage = memoryStorage();
    endsThePage(storage, scan);
    takeInHand(storage, scan);
    releaseFromHand(storage);
    expect(fileThatEndedTwice(storage)).toBeNull();

    // A load that ends late lets go only of its own file.
    takeInHand(storage, scan);
    releaseFromHand(storage, { name: "earlier.png", size: 3 });
    expect(fileThatEndedTwice(storage)).toEqual(scan);
  });

  it("is noted once however often the start is run, and the answer read before stays", () => {
    const storage = memoryStorage();
    endsThePage(storage, scan);
    takeInHand(storage, scan);
    expect(fileThatEndedTwice(storage)).toEqual(scan);
    expect(fileThatEndedTwice(storage)).toEqual(scan);
    noteFileThatEnded(storage);
    noteFileThatEnded(storage);
    expect(JSON.parse(storage.entries.get("velmora_files_that_ended_the_page_v1")!)).toEqual([
      scan,
    ]);
  });

  it("counts storage that is damaged, missing or refusing as holding nothing", () => {
    const damaged = memoryStorage();
    damaged.setItem("velmora_file_in_hand_v1", '{"name":"a","size":"1"}');
    damaged.setItem("velmora_files_that_ended_the_page_v1", "not json");
    expect(fileThatEndedTwice(damaged)).toBeNull();
    noteFileThatEnded(damaged);

    expect(fileThatEndedTwice(null)).toBeNull();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const refusing: FileStorage = {
      getItem: () => {
        throw new Error("SecurityError");
      },
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
      removeItem: () => {},
    };
    expect(() => endsThePage(refusing, scan)).not.toThrow();
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});
