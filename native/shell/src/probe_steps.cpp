/*
 * Holds the JavaScript that drives a probe through a page. When options.steps is an array, the
 * steps run one after another through a promise chain, and each one polls until what it needs
 * appears. Each outcome goes back through report. The first step that fails or times out stops the
 * chain and reports steps-failed with the error and the first 2000 characters of the squashed page
 * text; otherwise steps-done follows the last step.
 */
#include "velmora/shell/probe.hpp"

namespace velmora::shell {

// Runs inside the probe's function, where `options` and `report` are defined. Each step waits
// for what it needs (a button, a text, an element) the way a user would before acting, so that
// a journey through the real screens reads as a list of steps in the test.
std::string probeStepsScript() {
    // Only the first of click, text, read and pause found on a step is used. A click step waits
    // for an enabled, visible button whose squashed text, or aria-label when the text is empty,
    // starts with the label. A text step waits for the body text to contain the value, and a read
    // step waits for the data-testid element to have non-empty text, which it reports. A pause
    // step waits the given milliseconds. Polling runs every 50 ms, and a throwing test counts as
    // not yet. stepTimeoutMs falls back to 30000 when unset or 0.
    return R"JS(
  if (Array.isArray(options.steps)) {
    var stepTimeout = options.stepTimeoutMs || 30000;
    var squash = function (text) { return (text || "").replace(/\s+/g, " ").trim(); };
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
          try { value = test(); } catch (error) { value = null; }
          if (value) return resolve(value);
          if (performance.now() - start > stepTimeout) return reject(new Error("timed out waiting for " + what));
          setTimeout(poll, 50);
        };
        poll();
      });
    };
    var run = function (step) {
      if (step.click !== undefined)
        return until(function () { return button(step.click); }, "the button \"" + step.click + "\"")
          .then(function (found) { found.click(); return {}; });
      if (step.text !== undefined)
        return until(function () { return squash(document.body.innerText).indexOf(step.text) >= 0; },
                     "the text \"" + step.text + "\"").then(function () { return {}; });
      if (step.read !== undefined)
        return until(function () {
          var element = document.querySelector("[data-testid=\"" + step.read + "\"]");
          return element && squash(element.textContent);
        }, "the element \"" + step.read + "\"").then(function (text) { return { text: text }; });
      if (step.pause !== undefined)
        return new Promise(function (resolve) { setTimeout(function () { resolve({}); }, step.pause); });
      return Promise.reject(new Error("unknown step " + JSON.stringify(step)));
    };
    options.steps.reduce(function (previous, step, index) {
      return previous.then(function () {
        return run(step).then(function (data) {
          report("step", Object.assign({ index: index, step: step }, data));
        });
      });
    }, Promise.resolve()).then(
      function () { report("steps-done", {}); },
      function (error) { report("steps-failed", { error: String(error), text: squash(document.body.innerText).slice(0, 2000) }); });
  }
)JS";
}

}  // namespace velmora::shell
