// Refuses, in every frame, a click on a link to anything but the local origin and in-page data
// before WebKit acts on it (WebKit would otherwise connect to the link's host while it asks
// whether the navigation may go ahead). Runs in a script world of its own that the page cannot
// reach; the shell runs this as the body of a function of `parameters` (the local origin).
//
// The path is walked rather than the target, so that a link in a shadow tree or around an
// image is found too; SVG links carry their address in an animated attribute.
"use strict";
var localOrigin = parameters.localOrigin;
var kept = ["blob:", "data:", "about:", "javascript:"];
var mayFollow = function (address) {
  var url;
  try {
    url = new URL(address, document.baseURI);
  } catch (error) {
    void error;
    return false;
  }
  // A scheme of the program's own has no standard origin: its parts are compared instead.
  if (url.protocol + "//" + url.host === localOrigin) return true;
  return kept.indexOf(url.protocol) >= 0;
};
var addressOf = function (node) {
  if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement)
    return node.hasAttribute("href") ? node.href : null;
  if (typeof SVGAElement !== "undefined" && node instanceof SVGAElement) {
    var href = node.href && node.href.animVal;
    return href ? String(href) : null;
  }
  return null;
};
var guard = function (event) {
  var path = event.composedPath();
  for (var i = 0; i < path.length; i++) {
    var address = addressOf(path[i]);
    if (address === null) continue;
    if (!mayFollow(address)) event.preventDefault();
    return;
  }
};
window.addEventListener("click", guard, true);
window.addEventListener("auxclick", guard, true);
