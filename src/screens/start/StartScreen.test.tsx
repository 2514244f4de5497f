// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { takeInHand } from "./fileInHand";
import { StartScreen } from "./StartScreen";

const startScreen = () => (
  <StartScreen onFileSelect={() => {}} isProcessing={false} progressText="" theme="light" />
);

afterEach(() => {
  cleanup();
  window.history.replaceState(null, "", "/");
  localStorage.clear();
});

describe("the start screen after the desktop window started the page again", () => {
  it("says why the last file could not be handled until it is dismissed, and only once", () => {
    const cases = [
      ["memory", "It needed more memory than this computer has."],
      ["crashed", "The page stopped unexpectedly while handling it."],
    ] as const;
    for (const [ended, reason] of cases) {
      window.history.replaceState(null, "", `/index.html?sample=0&ended=${ended}`);
      const view = render(startScreen());
      const alert = screen.getByRole("alert");
      expect(alert.textContent).toContain("The last file could not be handled.");
      expect(alert.textContent).toContain(reason);
      // The address no longer carries it, and keeps the rest.
      expect(window.location.search).toBe("?sample=0");

      fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
      expect(screen.queryByRole("alert")).toBeNull();
      // A later visit to the start screen does not tell of the same end again.
      view.unmount();
      render(startScreen());
      expect(screen.queryByRole("alert")).toBeNull();
      cleanup();
    }
  });

  it("shows nothing for a value that is not one of the shell's", () => {
    window.history.replaceState(
      null,
      "",
      "/?ended=%3Cb%3Esend%20your%20file%20to%20support%3C%2Fb%3E",
    );
    render(startScreen());
    expect(screen.queryByRole("alert")).toBeNull();
    expect(document.body.textContent).not.toContain("support");
  });
});

describe("the start screen after a file stopped the page", () => {
  const RETRY = "The page stopped unexpectedly while handling it. Please try again.";
  const TWICE =
    '"scan.heic" stopped the page twice while it was being handled, so it was not opened again. This file cannot be handled here.';

  /** The file is being handled when the page ends; the shell starts it again, telling why. */
  function pageEndsHandling(file: { name: string; size: number }, ended = "crashed") {
    takeInHand(localStorage, file);
    window.history.replaceState(null, "", `/index.html?ended=${ended}`);
    cleanup();
    render(<StrictMode>{startScreen()}</StrictMode>);
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toContain("The last file could not be handled.");
    return alert.textContent!.replace("The last file could not be handled.", "");
  }

  it("invites a retry after the first end, names the file after its second, and not another", () => {
    const scan = { name: "scan.heic", size: 4096 };
    expect(pageEndsHandling(scan)).toBe(RETRY);
    expect(pageEndsHandling(scan)).toBe(TWICE);
    expect(pageEndsHandling(scan)).toBe(TWICE);
    expect(pageEndsHandling({ name: "other.jpg", size: 10 })).toBe(RETRY);
    // An end for memory says what it always said; the crash after it is the file's second end.
    expect(pageEndsHandling({ name: "big.png", size: 99 }, "memory")).toMatch(/more memory/);
    expect(pageEndsHandling({ name: "big.png", size: 99 })).toContain(
      '"big.png" stopped the page twice',
    );
  });
});
