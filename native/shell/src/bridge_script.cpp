#include <cstdio>
#include <string>

#include "velmora/shell/bridge_names.hpp"

namespace velmora::shell {

std::string javascriptStringLiteral(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool tokensMatch(std::string_view expected, std::string_view given) {
    if (expected.empty() || expected.size() != given.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        difference |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return difference == 0;
}

MessageKind messageKindOf(std::string_view kind) {
    if (kind == "invoke") return MessageKind::invoke;
    if (kind == "save") return MessageKind::save;
    return MessageKind::unknown;
}

std::string bridgeScript(std::string_view token) {
    // The channel, its postMessage and the DOM functions the bridge relies on are captured
    // before any page script runs, so the page cannot swap them under the bridge. Rejections
    // always carry plain text. Arguments that the message channel cannot copy (functions,
    // symbols, DOM nodes, getters that throw, absurd nesting) and arguments above the size
    // limit are turned back here, so every call settles.
    return std::string(R"JS((function (token, channelName, limit) {
  "use strict";
  if (window.top !== window) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers[channelName];
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var closest = Element.prototype.closest;
  var hrefOf = Object.getOwnPropertyDescriptor(HTMLAnchorElement.prototype, "href").get;
  var getAttribute = Element.prototype.getAttribute;
  var isView = ArrayBuffer.isView;
  var keysOf = Object.keys;
  var isArray = Array.isArray;
  var NodeType = Node;
  var textOf = function (error) {
    if (typeof error === "string") return error;
    if (error && error.message !== undefined) return String(error.message);
    return String(error);
  };
  var uncopyable = "command refused: the arguments cannot be copied";
  var tooLarge = "command refused: the arguments are larger than " + Math.round(limit / 1048576) + " MB";
  // Walks the arguments once, without recursion, the way the channel's copy would.
  var checkArguments = function (root) {
    var pending = [[root, 0]];
    var seen = new Set();
    var size = 0;
    while (pending.length) {
      var entry = pending.pop(), value = entry[0], depth = entry[1];
      var type = typeof value;
      if (type === "function" || type === "symbol") return uncopyable + " (a " + type + ")";
      if (type === "string") { size += value.length * 3; }
      else if (type !== "object" || value === null) { size += 8; }
      else if (seen.has(value)) { continue; }
      else {
        seen.add(value);
        if (depth > 1000) return uncopyable + " (nested too deeply)";
        if (value instanceof NodeType) return uncopyable + " (a document node)";
        if (value instanceof ArrayBuffer) { size += value.byteLength; }
        else if (isView(value)) { size += value.byteLength; }
        else if (value instanceof Blob || value instanceof Date || value instanceof RegExp) { size += value.size || 8; }
        else {
          // An array costs a slot for each index, filled or not.
          if (isArray(value)) size += value.length * 4;
          if (size > limit) break;
          var keys = keysOf(value);
          size += keys.length * 4;
          if (size > limit) break;
          for (var i = 0; i < keys.length; i++) {
            var child;
            try { child = value[keys[i]]; }
            catch (error) { return uncopyable + " (reading \"" + keys[i] + "\" failed: " + textOf(error) + ")"; }
            size += keys[i].length;
            pending.push([child, depth + 1]);
          }
        }
      }
      if (size > limit) break;
    }
    if (size > limit) return tooLarge;
    return null;
  };
  // The command goes first and alone: a refused one never has its arguments copied. Only for
  // a command that a handler takes do the arguments follow, as JSON text.
  var invoke = function (command, args, options) {
    void options;
    var name = String(command);
    var value = args === undefined || args === null ? {} : args;
    return new Promise(function (resolve, reject) {
      var fail = function (error) { reject(textOf(error)); };
      var first;
      try { first = post({ token: token, kind: "invoke", command: name }); } catch (error) { return fail(error); }
      Promise.resolve(first).then(function (admitted) {
        var refused = checkArguments(value);
        if (refused) return reject(refused);
        var json;
        try { json = JSON.stringify(value); } catch (error) { return reject(uncopyable + ": " + textOf(error)); }
        if (json === undefined) json = "{}";
        if (json.length > limit) return reject(tooLarge);
        var second;
        try { second = post({ token: token, kind: "invoke", command: name, ticket: admitted && admitted.ticket, json: json }); }
        catch (error) { return fail(error); }
        Promise.resolve(second).then(resolve, fail);
      }, fail);
    });
  };
  // The page saves a file by clicking a download link to data it made. Only such a click in
  // this document becomes a download, handed to the shell with its name; navigations and
  // frames never download.
  var localObject = "blob:" + location.origin + "/";
  window.addEventListener("click", function (event) {
    var target = event.target;
    if (!(target instanceof Element)) return;
    var link = closest.call(target, "a[download]");
    if (!link) return;
    var address = String(hrefOf.call(link));
    if (address.indexOf(localObject) !== 0 && address.indexOf("data:") !== 0) return;
    event.preventDefault();
    try {
      post({ token: token, kind: "save", url: address, name: String(getAttribute.call(link, "download") || "") });
    } catch (error) { void error; }
  }, true);
  var fixed = function (name, value) {
    Object.defineProperty(window, name, { value: Object.freeze(value), writable: false, configurable: false, enumerable: false });
  };
  fixed()JS") +
           javascriptStringLiteral(kPageBridgeName) +
           R"JS(, { invoke: invoke });
  fixed()JS" +
           javascriptStringLiteral(kShellGlobalName) + R"JS(, {});
})()JS" + javascriptStringLiteral(token) +
           ", " + javascriptStringLiteral(kMessageChannel) + ", " +
           std::to_string(kArgumentLimitBytes) + ");\n";
}

}  // namespace velmora::shell
