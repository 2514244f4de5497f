// The desktop benchmark's part in the page, the same text in the window (through the test probe)
// and in Chromium (as an init script), so that both engines are timed by the same code: from the
// input's change event to "N of N suggestions active", then, when asked, from the click on
// "Burn (N)" to "Burned ✓", and the burned file saved. `config` and `send(kind, data)` are given
// by whoever loads it; each report is one call of `send`.
(function (config, send) {
  "use strict";
  var marks = {};
  var progress = {};
  window.benchMarks = marks;
  var squash = function (text) {
    return (text || "").replace(/\s+/g, " ").trim();
  };
  var buttonByLabel = function (pattern) {
    var buttons = document.querySelectorAll("button");
    for (var i = 0; i < buttons.length; i++) {
      var text = squash(buttons[i].textContent) || squash(buttons[i].getAttribute("aria-label"));
      if (!buttons[i].disabled && pattern.test(text)) return buttons[i];
    }
    return null;
  };
  var until = function (test, then) {
    var poll = function () {
      var found = test();
      if (found) then(found);
      else setTimeout(poll, 50);
    };
    poll();
  };
  var since = function (from) {
    var out = {};
    for (var key in progress) out[key] = Math.round((progress[key] - from) * 10) / 10;
    return out;
  };
  // The page's loads of its own modules, workers and font data, with the time each took from its
  // request to its last byte: in the window, that is the scheme handler's serving.
  var resources = function (from) {
    return performance
      .getEntriesByType("resource")
      .filter(function (entry) {
        return entry.startTime >= from;
      })
      .map(function (entry) {
        return {
          name: entry.name.split("/").pop(),
          startMs: Math.round((entry.startTime - from) * 10) / 10,
          durationMs: Math.round(entry.duration * 10) / 10,
          bytes: entry.decodedBodySize || 0,
        };
      });
  };

  // With `config.attribute`, the script thread's time inside the canvas calls, bitmap snapshots
  // and worker posts, by name (calls and milliseconds), read at each report. The wrapping costs
  // time of its own, so runs that attribute are not timed runs.
  var spent = {};
  var attribution = function () {
    var out = {};
    for (var key in spent) out[key] = { calls: spent[key][0], ms: Math.round(spent[key][1]) };
    spent = {};
    return out;
  };
  var wrap = function (owner, name, label) {
    var original = owner[name];
    if (typeof original !== "function") return;
    owner[name] = function () {
      var started = performance.now();
      try {
        return original.apply(this, arguments);
      } finally {
        var entry = spent[label] || (spent[label] = [0, 0]);
        entry[0]++;
        entry[1] += performance.now() - started;
      }
    };
  };
  if (config.attribute) {
    var canvasCalls = [
      "fillText",
      "strokeText",
      "fill",
      "stroke",
      "drawImage",
      "fillRect",
      "getImageData",
      "putImageData",
      "save",
      "restore",
      "transform",
      "setTransform",
      "clip",
      "beginPath",
      "moveTo",
      "lineTo",
      "bezierCurveTo",
      "rect",
      "measureText",
      "createPattern",
    ];
    canvasCalls.forEach(function (name) {
      wrap(CanvasRenderingContext2D.prototype, name, "canvas." + name);
    });
    wrap(HTMLCanvasElement.prototype, "getContext", "canvas.getContext");
    wrap(HTMLCanvasElement.prototype, "toBlob", "canvas.toBlob");
    wrap(window, "createImageBitmap", "createImageBitmap");
    wrap(Worker.prototype, "postMessage", "worker.postMessage");
    wrap(MessagePort.prototype, "postMessage", "port.postMessage");
  }

  document.addEventListener(
    "change",
    function () {
      if (marks.chosen !== undefined) return;
      marks.chosen = performance.now();
      performance.mark("bench-chosen");
      if (config.attribute) attribution();
      // Tells the runner the pick landed: a chooser that lost it is tried again.
      send("chosen", {});
    },
    true,
  );

  var burn = function () {
    var button = buttonByLabel(/^Burn \(\d+\)$/);
    var started = 0;
    var watch = new MutationObserver(function () {
      if (!started || !buttonByLabel(/^Burned ✓$/)) return;
      var burned = performance.now();
      watch.disconnect();
      send("burned", {
        burnMs: burned - started,
        progress: since(started),
        attribution: config.attribute ? attribution() : undefined,
      });
      if (config.save) save();
    });
    setTimeout(function () {
      watch.observe(document, { childList: true, subtree: true, characterData: true });
      if (config.attribute) attribution();
      started = performance.now();
      button.click();
    }, config.reviewMs || 0);
  };

  var save = function () {
    until(
      function () {
        return buttonByLabel(/^Export/);
      },
      function (exportButton) {
        exportButton.click();
        until(
          function () {
            return buttonByLabel(/^Save to Files/);
          },
          function (saveButton) {
            saveButton.click();
            send("save-clicked", {});
          },
        );
      },
    );
  };

  // Only what changed is read: reading the whole page's text at every change would itself cost
  // the open a good part of its time.
  var observer = new MutationObserver(function (records) {
    if (marks.chosen === undefined) return;
    for (var r = 0; r < records.length; r++) {
      var record = records[r];
      var nodes = record.type === "characterData" ? [record.target] : record.addedNodes;
      for (var n = 0; n < nodes.length; n++) {
        var text = nodes[n].textContent || "";
        var step = /Scanning page \d+ of \d+|Computing cryptographic/.exec(text);
        if (step && progress[step[0]] === undefined) progress[step[0]] = performance.now();
        if (/\d+ of \d+ suggestions active/.test(text)) {
          marks.suggestions = performance.now();
          observer.disconnect();
          send("suggestions", {
            openMs: marks.suggestions - marks.chosen,
            progress: since(marks.chosen),
            resources: config.resources ? resources(marks.chosen) : undefined,
            attribution: config.attribute ? attribution() : undefined,
          });
          if (config.burn)
            until(function () {
              return buttonByLabel(/^Burn \(\d+\)$/);
            }, burn);
          return;
        }
      }
    }
  });
  observer.observe(document, { childList: true, subtree: true, characterData: true });

  until(
    function () {
      var browse = buttonByLabel(/Browse Files/);
      return browse && browse.getBoundingClientRect().width > 0 && browse;
    },
    function (browse) {
      var box = browse.getBoundingClientRect();
      send("ready", {
        x: Math.round(box.left + box.width / 2),
        y: Math.round(box.top + box.height / 2),
        cores: navigator.hardwareConcurrency,
        offscreenCanvas: typeof OffscreenCanvas === "function",
        createImageBitmap: typeof createImageBitmap === "function",
        userAgent: navigator.userAgent,
        startResources: config.resources ? resources(0) : undefined,
      });
    },
  );
});
