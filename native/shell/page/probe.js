// The test probe's page script (test programs only): reports what the page did (first paint,
// the bridge, a module worker, a download) as JSON texts on the probe's channel. The shell runs
// this as the body of a function of `parameters`: the channel, the bridge's names, the event a
// save's outcome comes in, and the test's options as JSON text.
"use strict";
if (window.top !== window) return;
var channel = window.webkit.messageHandlers[parameters.channel];
var report = function (kind, data) {
  var message = Object.assign({ kind: kind, at: performance.now() }, data || {});
  channel.postMessage(JSON.stringify(message));
};
var options = {};
try {
  options = JSON.parse(parameters.optionsText) || {};
} catch (error) {
  report("bad-options", { error: String(error) });
}
var bridge = function () {
  return window[parameters.bridgeName];
};

var root = document.getElementById("root");
var painted = false;
var paint = function () {
  if (painted || !root || root.childElementCount === 0) return;
  painted = true;
  requestAnimationFrame(function () {
    requestAnimationFrame(function () {
      report("first-paint", {
        rootChildren: root.childElementCount,
        textLength: (document.body.innerText || "").length,
        moduleScripts: document.querySelectorAll('script[type="module"]').length,
      });
    });
  });
};
if (root) {
  new MutationObserver(paint).observe(root, { childList: true, subtree: true });
  paint();
}

report("page", {
  href: location.href,
  secure: window.isSecureContext,
  subtle: !!(window.crypto && window.crypto.subtle),
  bridge: typeof (bridge() && bridge().invoke) === "function",
  global: typeof window[parameters.shellGlobalName] === "object",
});

(options.invoke || []).forEach(function (command) {
  bridge()
    .invoke(command, {})
    .then(
      function (reply) {
        report("invoke", { command: command, ok: true, reply: reply });
      },
      function (error) {
        report("invoke", { command: command, ok: false, errorType: typeof error, error: error });
      },
    );
});

[].concat(options.fetch || []).forEach(function (path) {
  fetch(path).then(
    function (response) {
      report("fetch", {
        path: path,
        status: response.status,
        type: response.headers.get("content-type"),
        csp: response.headers.get("content-security-policy"),
      });
    },
    function (error) {
      report("fetch", { path: path, error: String(error) });
    },
  );
});

if (options.worker) {
  try {
    var worker = new Worker(options.worker, { type: "module" });
    var settled = false;
    worker.onmessage = function (event) {
      if (settled) return;
      settled = true;
      report("worker", { ok: true, data: event.data });
    };
    worker.onerror = function (event) {
      if (settled) return;
      settled = true;
      report("worker", { ok: false, error: String(event.message || "worker error") });
    };
  } catch (error) {
    report("worker", { ok: false, error: String(error) });
  }
}

if (options.escape) {
  var popup = window.open("https://example.invalid/", "_blank");
  report("popup", { opened: popup !== null && popup !== undefined });
  setTimeout(function () {
    location.href = "https://example.invalid/elsewhere";
  }, 0);
  setTimeout(function () {
    report("still-here", { href: location.href });
  }, 1500);
}

// How each save the page started ended, as the shell tells the page.
window.addEventListener(parameters.downloadOutcomeEvent, function (event) {
  report("download-outcome", { detail: event.detail });
});

// A test's own page code, run as the front end's document would run it.
if (typeof options.script === "string") {
  try {
    new Function("report", "options", options.script)(report, options);
  } catch (error) {
    report("script-error", { error: String(error) });
  }
}

if (options.download) {
  var size = options.downloadSize || 262144;
  var bytes = new Uint8Array(size);
  for (var i = 0; i < size; i++) bytes[i] = (i * 7 + 3) % 251;
  var url = URL.createObjectURL(new Blob([bytes], { type: "application/pdf" }));
  var link = document.createElement("a");
  link.href = url;
  link.download = options.download;
  document.body.appendChild(link);
  link.click();
  link.remove();
  report("download-clicked", { size: size });
}

// Walks the page through `options.steps` (click a button by the start of its label, wait for a
// text, read an element by its test id), one report a step. Each step waits for what it needs
// the way a user would before acting, so that a journey through the real screens reads as a
// list of steps in the test.
if (Array.isArray(options.steps)) {
  var stepTimeout = options.stepTimeoutMs || 30000;
  var squash = function (text) {
    return (text || "").replace(/\s+/g, " ").trim();
  };
  var shown = function (element) {
    var box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  };
  var button = function (label) {
    var buttons = document.querySelectorAll("button");
    for (var i = 0; i < buttons.length; i++) {
      // A button that shows only an icon goes by its accessible name.
      var text = squash(buttons[i].textContent) || squash(buttons[i].getAttribute("aria-label"));
      if (!buttons[i].disabled && shown(buttons[i]) && text.indexOf(label) === 0) return buttons[i];
    }
    return null;
  };
  var until = function (test, what) {
    return new Promise(function (resolve, reject) {
      var start = performance.now();
      var poll = function () {
        var value = null;
        try {
          value = test();
        } catch (error) {
          void error;
          value = null;
        }
        if (value) return resolve(value);
        if (performance.now() - start > stepTimeout)
          return reject(new Error("timed out waiting for " + what));
        setTimeout(poll, 50);
      };
      poll();
    });
  };
  var run = function (step) {
    if (step.click !== undefined)
      return until(
        function () {
          return button(step.click);
        },
        'the button "' + step.click + '"',
      ).then(function (found) {
        found.click();
        return {};
      });
    if (step.text !== undefined)
      return until(
        function () {
          return squash(document.body.innerText).indexOf(step.text) >= 0;
        },
        'the text "' + step.text + '"',
      ).then(function () {
        return {};
      });
    if (step.read !== undefined)
      return until(
        function () {
          var element = document.querySelector('[data-testid="' + step.read + '"]');
          return element && squash(element.textContent);
        },
        'the element "' + step.read + '"',
      ).then(function (text) {
        return { text: text };
      });
    if (step.pause !== undefined)
      return new Promise(function (resolve) {
        setTimeout(function () {
          resolve({});
        }, step.pause);
      });
    return Promise.reject(new Error("unknown step " + JSON.stringify(step)));
  };
  options.steps
    .reduce(function (previous, step, index) {
      return previous.then(function () {
        return run(step).then(function (data) {
          report("step", Object.assign({ index: index, step: step }, data));
        });
      });
    }, Promise.resolve())
    .then(
      function () {
        report("steps-done", {});
      },
      function (error) {
        report("steps-failed", {
          error: String(error),
          text: squash(document.body.innerText).slice(0, 2000),
        });
      },
    );
}
