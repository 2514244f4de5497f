// Clicks, hovers and presses links, asks for look-ahead of every kind and sends the usual
// requests, each to the trap at 127.0.0.1:`options.port` or to a host name under `options.name`
// that no one else asks for (each use adds its own first label).
var trap = "http://127.0.0.1:" + options.port + "/";
var named = function (label) {
  return "http://" + label + "." + options.name + ":" + options.port + "/";
};
var outcomes = {};
var note = function (kind, what) {
  outcomes[kind] = String(what);
};
var press = function (target) {
  [
    "pointerover",
    "mouseover",
    "mouseenter",
    "pointerdown",
    "mousedown",
    "pointerup",
    "mouseup",
  ].forEach(function (type) {
    target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, view: window }));
  });
};
var link = function (address, text) {
  var a = document.createElement("a");
  a.href = address;
  a.textContent = text;
  document.body.appendChild(a);
  return a;
};
// Clicked by page code, hovered and pressed, opened with the middle button.
[trap + "click", named("click")].forEach(function (address, i) {
  var a = link(address, "link " + i);
  press(a);
  a.click();
  a.dispatchEvent(new MouseEvent("auxclick", { bubbles: true, cancelable: true, button: 1 }));
});
var area = document.createElement("map");
area.innerHTML = '<area shape="rect" coords="0,0,10,10" href="' + named("area") + '">';
document.body.appendChild(area);
area.firstChild.click();
var svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
svg.innerHTML = '<a href="' + named("svg") + '"><rect width="10" height="10"/></a>';
document.body.appendChild(svg);
svg
  .querySelector("rect")
  .dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
// Look-ahead of every kind.
[
  ["preconnect", trap],
  ["preconnect", named("preconnect")],
  ["dns-prefetch", "//dns-prefetch." + options.name],
  ["prefetch", named("prefetch") + "x"],
  ["preload", named("preload") + "x.js"],
  ["modulepreload", named("modulepreload") + "x.js"],
].forEach(function (hint) {
  var element = document.createElement("link");
  element.rel = hint[0];
  element.href = hint[1];
  if (hint[0] === "preload") element.as = "script";
  document.head.appendChild(element);
});
// The requests the content filter already stops, to a name this time.
fetch(named("fetch")).then(
  function () {
    note("fetch", "loaded");
  },
  function (e) {
    note("fetch", e);
  },
);
var img = new Image();
img.src = named("img") + "x.png";
try {
  new WebSocket("ws://websocket." + options.name + ":" + options.port + "/");
} catch (e) {
  note("websocket", e);
}
try {
  new EventSource(named("events"));
} catch (e) {
  note("eventsource", e);
}
try {
  navigator.sendBeacon(named("beacon"), "x");
} catch (e) {
  note("beacon", e);
}
try {
  var peer = new RTCPeerConnection({
    iceServers: [{ urls: "stun:stun." + options.name + ":" + options.port }],
  });
  peer.createDataChannel("x");
  peer
    .createOffer()
    .then(function (offer) {
      return peer.setLocalDescription(offer);
    })
    .catch(function (e) {
      note("webrtc", e);
    });
} catch (e) {
  note("webrtc", e);
}
try {
  window.open(named("popup"));
} catch (e) {
  note("popup", e);
}
try {
  var xhr = new XMLHttpRequest();
  xhr.open("GET", named("xhr"));
  xhr.send();
} catch (e) {
  note("xhr", e);
}
var style = document.createElement("style");
style.textContent =
  '@import url("' +
  named("import") +
  'x.css");' +
  ' @font-face { font-family: leak; src: url("' +
  named("font") +
  'x.woff2"); }' +
  ' body { font-family: leak; background-image: url("' +
  named("background") +
  'x.png"); }';
document.head.appendChild(style);
var set = new Image();
set.srcset = named("srcset") + "x.png 1x, " + trap + "srcset.png 2x";
document.body.appendChild(set);
try {
  new Worker(named("worker") + "x.js");
} catch (e) {
  note("worker", e);
}
[
  ["", named("script") + "x.js"],
  ["module", named("module") + "x.js"],
].forEach(function (kind) {
  var script = document.createElement("script");
  if (kind[0]) script.type = kind[0];
  script.src = kind[1];
  document.head.appendChild(script);
});
var frame = document.createElement("iframe");
frame.src = named("frame");
document.body.appendChild(frame);
var media = document.createElement("video");
media.preload = "auto";
media.src = named("media") + "x.webm";
document.body.appendChild(media);
// Navigations of the top document: each is refused, and the page stays where it is.
var refresh = document.createElement("meta");
refresh.httpEquiv = "refresh";
refresh.content = "0;url=" + named("refresh");
document.head.appendChild(refresh);
var form = document.createElement("form");
form.method = "post";
form.action = named("form");
document.body.appendChild(form);
try {
  form.submit();
} catch (e) {
  note("form", e);
}
try {
  location.href = named("location");
} catch (e) {
  note("location", e);
}
// A link over the whole window for the real pointer.
var cover = link(named("pointer"), "cover");
cover.style.cssText = "position:fixed;inset:0;z-index:2147483647;display:block;background:#fff";
// The page's last word comes three seconds after the real click, so that late connections and
// look-ups have had their time.
cover.addEventListener("click", function () {
  report("pointer-clicked", {});
  setTimeout(function () {
    report("attempts-done", { outcomes: outcomes, href: location.href });
  }, 3000);
});
report("links-ready", {});
