// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import startFailureBody from "./start_failure.js?raw";
import { runPageScript } from "./run_page_script.ts";

const own = (path: string) => `${location.origin}${path}`;

// A page as the front end's build writes it, before the application has drawn anything.
beforeEach(() => {
  document.title = "";
  document.body.innerHTML = '<div id="root"></div><script type="module"></script>';
  document.body.style.cssText = "";
  // Every case installs the script anew: it tells the user once per page.
  runPageScript(window, startFailureBody, { localOrigin: location.origin });
});

const message = () => document.querySelector('[data-testid="start-failure"]');

function failedToLoad(tag: "script" | "link", address: string) {
  const element = document.createElement(tag);
  if (element instanceof HTMLScriptElement) element.src = address;
  else if (element instanceof HTMLLinkElement) element.href = address;
  document.head.append(element);
  element.dispatchEvent(new Event("error"));
  element.remove();
}

describe("the start-failure message", () => {
  it("names a script of the program's own that did not load", () => {
    failedToLoad("script", own("/assets/index-3f2a.js"));
    expect(message()?.getAttribute("role")).toBe("alert");
    expect(message()?.textContent).toBe(
      "Velmora Studio could not start: its file /assets/index-3f2a.js is damaged." +
        "Reinstalling Velmora Studio fixes it.",
    );
    expect(document.body.children).toHaveLength(1);
    expect(document.title).toBe("Velmora Studio");
  });

  it.each([
    ["a style sheet of its own", () => failedToLoad("link", own("/assets/index.css?v=2"))],
    [
      "an error thrown by one of its scripts",
      () => window.dispatchEvent(new ErrorEvent("error", { filename: own("/assets/a.js#x") })),
    ],
  ])("names %s by its path alone", (_, fail) => {
    fail();
    expect(message()?.textContent).toMatch(/its file \/assets\/(index\.css|a\.js) is damaged/);
  });

  it("leaves the page alone for a load elsewhere and once the application has drawn", () => {
    failedToLoad("script", "https://elsewhere.test/assets/index.js");
    window.dispatchEvent(new ErrorEvent("error", { filename: "https://elsewhere.test/a.js" }));
    expect(message()).toBeNull();
    document.getElementById("root")!.append(document.createElement("main"));
    failedToLoad("script", own("/assets/late.js"));
    expect(message()).toBeNull();
  });

  it("tells only the first failure", () => {
    failedToLoad("script", own("/assets/first.js"));
    failedToLoad("script", own("/assets/second.js"));
    expect(message()?.textContent).toContain("/assets/first.js");
  });

  // The test window's address is the origin's root, which the front end serves as index.html.
  it("names the page itself when it holds no application", () => {
    document.getElementById("root")!.remove();
    document.dispatchEvent(new Event("DOMContentLoaded"));
    expect(message()?.textContent).toContain("its file /index.html is damaged");
  });

  it("says nothing when the page holds the application", () => {
    document.dispatchEvent(new Event("DOMContentLoaded"));
    expect(message()).toBeNull();
  });
});
