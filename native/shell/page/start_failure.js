// Tells the user when the front end cannot start, in the top document of the local origin: a
// file of the program's own that fails to load or to run before the application has drawn
// anything, or a page without the application in it, replaces the blank window with a plain
// message naming the file. The shell runs this as the body of a function of `parameters`
// (the local origin).
"use strict";
if (window.top !== window) return;
var localOrigin = parameters.localOrigin;
var own = function (address) {
  return typeof address === "string" && address.indexOf(localOrigin + "/") === 0;
};
var pathOf = function (address) {
  return address.slice(localOrigin.length).split(/[?#]/)[0];
};
var started = function () {
  var root = document.getElementById("root");
  return !!(root && root.childElementCount > 0);
};
var told = false;
var tell = function (file) {
  if (told || started()) return;
  told = true;
  var line = function (text) {
    var paragraph = document.createElement("p");
    paragraph.textContent = text;
    paragraph.style.cssText = "margin:0 0 12px";
    return paragraph;
  };
  var message = document.createElement("div");
  message.setAttribute("role", "alert");
  message.setAttribute("data-testid", "start-failure");
  message.style.cssText =
    "max-width:36rem;margin:15vh auto;padding:0 24px;font:15px/1.5 system-ui,sans-serif;color:#111";
  message.append(
    line("Velmora Studio could not start: its file " + file + " is damaged."),
    line("Reinstalling Velmora Studio fixes it."),
  );
  var body = document.body || document.documentElement.appendChild(document.createElement("body"));
  body.replaceChildren(message);
  body.style.cssText = "margin:0;background:#fff";
  document.title = "Velmora Studio";
};
// A script, module or style sheet of the program's own that did not load, and an error
// thrown by one of its scripts as it ran; requests elsewhere are the content filter's.
window.addEventListener(
  "error",
  function (event) {
    var target = event.target;
    if (target instanceof HTMLScriptElement || target instanceof HTMLLinkElement) {
      var address = target instanceof HTMLScriptElement ? target.src : target.href;
      if (own(address)) tell(pathOf(address));
      return;
    }
    if (own(event.filename)) tell(pathOf(event.filename));
  },
  true,
);
// A page that holds no application at all: the page itself is damaged.
document.addEventListener("DOMContentLoaded", function () {
  if (!document.getElementById("root") || !document.querySelector("script[type=module]"))
    tell(pathOf(location.href) === "/" ? "/index.html" : pathOf(location.href));
});
