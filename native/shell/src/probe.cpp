#include "velmora/shell/probe.hpp"

#include <cstdio>
#include <cstdlib>

namespace velmora::shell {

std::optional<std::string> probeOptionsFromEnvironment() {
    const char* value = std::getenv(std::string(kProbeVariable).c_str());
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::string probeScript(std::string_view optionsJson) {
    return "(function (optionsText) {\n"
           R"JS(
  "use strict";
  if (window.top !== window) return;
  var channel = window.webkit.messageHandlers.)JS" +
           std::string(kProbeChannel) + R"JS(;
  var report = function (kind, data) {
    var message = Object.assign({ kind: kind, at: performance.now() }, data || {});
    channel.postMessage(JSON.stringify(message));
  };
  var options = {};
  try { options = JSON.parse(optionsText) || {}; } catch (error) { report("bad-options", { error: String(error) }); }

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
          moduleScripts: document.querySelectorAll('script[type="module"]').length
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
    bridge: typeof (window.__VELMORA_BRIDGE__ && window.__VELMORA_BRIDGE__.invoke) === "function",
    global: typeof window.__VELMORA__ === "object"
  });

  (options.invoke || []).forEach(function (command) {
    window.__VELMORA_BRIDGE__.invoke(command, {}).then(
      function (reply) { report("invoke", { command: command, ok: true, reply: reply }); },
      function (error) { report("invoke", { command: command, ok: false, errorType: typeof error, error: error }); });
  });

  [].concat(options.fetch || []).forEach(function (path) {
    fetch(path).then(
      function (response) {
        report("fetch", {
          path: path,
          status: response.status,
          type: response.headers.get("content-type"),
          csp: response.headers.get("content-security-policy")
        });
      },
      function (error) { report("fetch", { path: path, error: String(error) }); });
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
    setTimeout(function () { location.href = "https://example.invalid/elsewhere"; }, 0);
    setTimeout(function () { report("still-here", { href: location.href }); }, 1500);
  }

  // How each save the page started ended, as the shell tells the page.
  window.addEventListener(")JS" +
           std::string(kDownloadOutcomeEvent) + R"JS(", function (event) {
    report("download-outcome", { detail: event.detail });
  });

  // A test's own page code, run as the front end's document would run it.
  if (typeof options.script === "string") {
    try { (new Function("report", "options", options.script))(report, options); }
    catch (error) { report("script-error", { error: String(error) }); }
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
)JS" + probeStepsScript() +
           R"JS(
})()JS" + javascriptStringLiteral(optionsJson) +
           ");\n";
}

}  // namespace velmora::shell
