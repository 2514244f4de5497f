#include <string>

#include "velmora/shell/bridge_names.hpp"

namespace velmora::shell {

const std::string& bridgeScript() {
    // The channel and its postMessage are captured before any page script runs, so the page
    // cannot swap them under the bridge. Rejections always carry plain text.
    static const std::string script = std::string(R"JS((function () {
  "use strict";
  if (window.top !== window) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[")JS") +
                                      std::string(kMessageChannel) + R"JS("];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var textOf = function (error) {
    if (typeof error === "string") return error;
    if (error && error.message !== undefined) return String(error.message);
    return String(error);
  };
  var invoke = function (command, args, options) {
    void options;
    try {
      var message = { command: String(command), args: args === undefined || args === null ? {} : args };
      return Promise.resolve(post(message)).catch(function (error) { throw textOf(error); });
    } catch (error) {
      return Promise.reject(textOf(error));
    }
  };
  var fixed = function (name, value) {
    Object.defineProperty(window, name, { value: Object.freeze(value), writable: false, configurable: false, enumerable: false });
  };
  fixed(")JS" + std::string(kPageBridgeName) +
                                      R"JS(", { invoke: invoke });
  fixed(")JS" + std::string(kShellGlobalName) +
                                      R"JS(", {});
})();
)JS";
    return script;
}

}  // namespace velmora::shell
