// @vitest-environment jsdom
import { beforeAll, describe, expect, it } from "vitest";
import linkGuardBody from "./link_guard.js?raw";
import { runPageScript } from "./run_page_script.ts";

// The guard is stateless: one install serves every case of this window.
beforeAll(() => runPageScript(window, linkGuardBody, { localOrigin: location.origin }));

// Whether a click of `type` on the element the page marks with data-target goes ahead.
function followed(markup: string, type = "click"): boolean {
  document.body.innerHTML = markup;
  const target = document.querySelector("[data-target]")!;
  return target.dispatchEvent(
    new MouseEvent(type, { bubbles: true, cancelable: true, composed: true }),
  );
}

describe("the link guard", () => {
  it.each([
    ["a link to another host", '<a data-target href="https://elsewhere.test/">x</a>', false],
    [
      "a link to another port",
      `<a data-target href="${location.origin.replace(/:\d+$/, "")}:1/">x</a>`,
      false,
    ],
    ["a mail link", '<a data-target href="mailto:jane@example.test">x</a>', false],
    ["a link around an image", '<a href="https://elsewhere.test/"><img data-target></a>', false],
    ["an image map area", '<map><area data-target href="https://elsewhere.test/"></map>', false],
    ["a page of the local origin", '<a data-target href="/studio?x=1">x</a>', true],
    ["the local origin in full", `<a data-target href="${location.origin}/a">x</a>`, true],
    ["in-page data", '<a data-target href="data:,x">x</a>', true],
    ["an object of the page", `<a data-target href="blob:${location.origin}/1">x</a>`, true],
    ["a blank page", '<a data-target href="about:blank">x</a>', true],
    ["a script link", '<a data-target href="javascript:void 0">x</a>', true],
    ["a link without an address", "<a data-target>x</a>", true],
    ["no link at all", "<span data-target>x</span>", true],
  ])("on %s", (_, markup, goes) => {
    expect(followed(markup)).toBe(goes);
  });

  it("stops a middle-button click the same way", () => {
    expect(followed('<a data-target href="https://elsewhere.test/">x</a>', "auxclick")).toBe(false);
    expect(followed('<a data-target href="/studio">x</a>', "auxclick")).toBe(true);
  });

  it("finds a link inside a shadow tree", () => {
    document.body.innerHTML = "<div></div>";
    const shadow = document.body.firstElementChild!.attachShadow({ mode: "open" });
    shadow.innerHTML = '<a href="https://elsewhere.test/"><span>x</span></a>';
    const inner = shadow.querySelector("span")!;
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, composed: true });
    expect(inner.dispatchEvent(event)).toBe(false);
  });
});
