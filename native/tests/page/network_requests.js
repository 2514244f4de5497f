// Every kind of request a page can make, each to the trap at 127.0.0.1:`options.port`; the
// outcomes are reported three seconds on.
var base = "http://127.0.0.1:" + options.port + "/";
var outcomes = {};
var note = function (kind, what) {
  outcomes[kind] = String(what);
};
fetch(base + "fetch").then(
  function () {
    note("fetch", "loaded");
  },
  function (e) {
    note("fetch", e);
  },
);
try {
  var xhr = new XMLHttpRequest();
  xhr.open("GET", base + "xhr");
  xhr.onload = function () {
    note("xhr", "loaded");
  };
  xhr.onerror = function () {
    note("xhr", "error");
  };
  xhr.send();
} catch (e) {
  note("xhr", e);
}
try {
  note("beacon", navigator.sendBeacon(base + "beacon", "x"));
} catch (e) {
  note("beacon", e);
}
var link = document.createElement("a");
link.href = "#pinged";
link.setAttribute("ping", base + "ping");
document.body.appendChild(link);
link.click();
var img = new Image();
img.onload = function () {
  note("img", "loaded");
};
img.onerror = function () {
  note("img", "error");
};
img.src = base + "img.png";
var sheet = document.createElement("link");
sheet.rel = "stylesheet";
sheet.href = base + "style.css";
document.head.appendChild(sheet);
var style = document.createElement("style");
style.textContent =
  "@font-face { font-family: Trap; src: url(" +
  base +
  "font.woff2); } .trap { font-family: Trap; }";
document.head.appendChild(style);
var text = document.createElement("span");
text.className = "trap";
text.textContent = "trap";
document.body.appendChild(text);
try {
  new FontFace("Trap2", "url(" + base + "font2.woff2)").load().then(
    function () {
      note("font", "loaded");
    },
    function (e) {
      note("font", e);
    },
  );
} catch (e) {
  note("font", e);
}
try {
  var socket = new WebSocket("ws://127.0.0.1:" + options.port + "/socket");
  socket.onopen = function () {
    note("websocket", "open");
  };
  socket.onerror = function () {
    note("websocket", "error");
  };
} catch (e) {
  note("websocket", e);
}
try {
  var events = new EventSource(base + "events");
  events.onerror = function () {
    note("eventsource", "error");
    events.close();
  };
} catch (e) {
  note("eventsource", e);
}
var remote = document.createElement("script");
remote.src = base + "script.js";
remote.onerror = function () {
  note("script", "error");
};
remote.onload = function () {
  note("script", "loaded");
};
document.head.appendChild(remote);
var module = document.createElement("script");
module.type = "module";
module.src = base + "module.js";
module.onerror = function () {
  note("module", "error");
};
document.head.appendChild(module);
import(base + "import.js").then(
  function () {
    note("import", "loaded");
  },
  function (e) {
    note("import", e);
  },
);
var frame = document.createElement("iframe");
frame.src = base + "frame.html";
document.body.appendChild(frame);
try {
  new Worker(base + "worker.js");
} catch (e) {
  note("worker", e);
}
setTimeout(function () {
  report("network-done", {
    leaked: window.__leaked === true,
    bridge: typeof window.__VELMORA_BRIDGE__,
    outcomes: outcomes,
  });
}, 3000);
