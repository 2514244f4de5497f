// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { StartScreen } from "./StartScreen";

const startScreen = () => (
  <StartScreen onFileSelect={() => {}} isProcessing={false} progressText="" theme="light" />
);

afterEach(() => {
  cleanup();
  window.history.replaceState(null, "", "/");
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
